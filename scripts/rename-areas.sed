# Rewrites include paths and identifiers from the old layout to the new one:
#   sed -i -E -f scripts/rename-areas.sed $(git ls-files 'src/*' 'tests/*' 'bench/*')
s#"app/(Store|StorePlatform|Rescan|ScanCache|Org|OrgFile|SessionList|SearchIndex|Filter|Status|TerminalKind|JsonMap)\.h"#"store/\1.h"#g
s#"app/FinderLink\.h"#"store/NewSessionLink.h"#g
s#\bFinderLink\b#NewSessionLink#g
s#"app/(Sidebar|SidebarMenu|SidebarRows|SidebarState)\.h"#"sidebar/\1.h"#g
s#"window/ScrollBoxGeometry\.h"#"sidebar/ScrollBoxGeometry.h"#g
s#"app/(PaneHeaders|SessionPicker|HeaderModelChoice|ModelMenuLoader|ModelMenuModel|UsageRefreshLoop)\.h"#"terminalarea/\1.h"#g
s#"window/(MessageSplit|MessageBlock|InlineMarkdown|SafeMarkdown|CodeHighlight|CodeBlockText|AttributedText|TranscriptRules|PreviewBlocks)\.h"#"message/\1.h"#g
s#"preview/MarkdownBlock\.h"#"message/MarkdownBlock.h"#g
s#"catalogue/SafeMatches\.h"#"catalogue/CompiledRegex.h"#g
s#"terminals/widgets/DropTerminalView\.h"#"terminals/widgets/TerminalView.h"#g
s#\bDropTerminalView\b#TerminalView#g
s#"launch/JsonText\.h"#"launch/OrderedJson.h"#g
s#\bSecretPasteboard\b#ClipboardAccess#g
s#\bputTextOnPasteboard\b#putTextOnClipboard#g
s#\bputFileOnPasteboard\b#putFileOnClipboard#g
s#\bputOnPasteboard\b#putOnClipboard#g
s#\bSidebarRows::(Rgb|FamilyBadge|SourceBadge|familyColor|familyBadge|sourceBadge)\b#Badges::\1#g
s#"app/widgets/(TerminalWorkspaceView|TerminalTabItem|PaneGrid|TerminalPaneView|SessionPickerList|SplitViewButton|TerminalAreaLook|MoveBadge|PopoverPanel|LinkButton)\.h"#"terminalarea/widgets/\1.h"#g
s#"app/widgets/AppearanceMode\.h"#"ui/widgets/AppearanceMode.h"#g
s#"app/widgets/(SettingsView|HelpMenuItems)\.h"#"preferences/widgets/\1.h"#g
s#"app/widgets/(SessionWindow|RootView)\.h"#"mainwindow/widgets/\1.h"#g
s#"terminalarea/widgets/UsageDashboard\.h"#"usage/widgets/UsageDashboard.h"#g
