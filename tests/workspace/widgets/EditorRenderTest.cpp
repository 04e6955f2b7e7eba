// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the editor with real source files, light and dark, to PNG files
// in the build folder (editor-<language>-<appearance>.png) for a reviewer to
// look at: colours, indentation guides, gutter and minimap.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "Palettes.h"
#include "workspace/Indentation.h"
#include "workspace/widgets/CodeEditor.h"
#include "workspace/widgets/GuideTextView.h"

namespace {

// Puts three fixed samples and one generated JSON text through a CodeEditor in both palettes and
// saves a grab of each. The samples go through render, which builds the editor, waits for the
// colouring, selects a word and hands the image back for a check of one pixel's lightness. The big
// text sets up its own editor, as it must check the window, the find marks and the scroll position
// around the grab. The samples need the src delimiter: the Swift one contains )" which would end a
// plain raw string.
const char* swiftSource = R"src(import Foundation

/// Keeps the recent sessions of one project.
struct SessionShelf {
    let folder: URL
    private(set) var items: [String] = []

    mutating func add(_ name: String) {
        guard !name.isEmpty else { return }
        if items.count >= 20 {
            items.removeFirst()
        }
        items.append(name)
    }

    func summary() -> String {
        // One line per session, newest last.
        let lines = items.enumerated().map { index, name in
            "\(index + 1). \(name)"
        }
        return lines.joined(separator: "\n")
    }
}

let shelf = SessionShelf(folder: URL(fileURLWithPath: "/tmp"))
print(shelf.summary(), 42, 3.5)
)src";

const char* jsonSource = R"src({
  "name": "quorvantel-demo",
  "version": "1.4.2",
  "private": true,
  "scripts": {
    "build": "tsc -p .",
    "test": "node --test"
  },
  "limits": {
    "lines": 20000,
    "ratio": 0.75,
    "enabled": false,
    "tags": ["diff", "editor", null]
  }
}
)src";

const char* pythonSource = R"src(#!/usr/bin/env python3
"""Counts the words of the files given on the command line."""
import sys
from collections import Counter


def count(path, limit=10):
    words = Counter()
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            for word in line.split():
                if len(word) > 3:
                    words[word.lower()] += 1

    # The most common first.
    return words.most_common(limit)


class Report:
    def __init__(self, title):
        self.title = title
        self.rows = []

    def add(self, word, times):
        self.rows.append((word, times))


if __name__ == "__main__":
    for name in sys.argv[1:]:
        print(name, count(name))
)src";

QImage render(const QString& source, const QString& language, bool dark, const QString& file)
{
    CodeEditorInputs inputs;
    inputs.text = source;
    inputs.file = QStringLiteral("/proyecto/") + file;
    inputs.language = language;
    inputs.indentStep = Indentation::detect(source).value_or(4);
    CodeEditor editor(inputs);
    editor.setPalette(dark ? Palettes::dark() : Palettes::light());
    editor.resize(760, 470);
    QSignalSpy coloured(&editor, &CodeEditor::coloured);
    editor.show();
    // wait counts only a signal that arrives while it runs. A timeout is noted with EXPECT because
    // gtest's ASSERT macros return no value and can't be used in a function that returns an image.
    EXPECT_TRUE(coloured.wait(20000));
    // The caret on line 10, with a selection of one word.
    QTextCursor cursor = editor.textView()->textCursor();
    cursor.setPosition(int(source.indexOf(QStringLiteral("\n"), 0)) + 1);
    cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 8);
    cursor.movePosition(QTextCursor::NextWord);
    cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    editor.textView()->setTextCursor(cursor);
    QTest::qWait(50);
    const QImage image = editor.grab().toImage();
    const QString name =
        QStringLiteral("editor-%1-%2.png").arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light"));
    image.save(QStringLiteral(QV_BINARY_DIR "/") + name);
    return image;
}

} // namespace

TEST(EditorRender, SourceFilesLightAndDark)
{
    struct Case
    {
        const char* source;
        const char* language;
        const char* file;
    };
    const Case cases[] = {
        {swiftSource, "swift", "Shelf.swift"},
        {jsonSource, "json", "package.json"},
        {pythonSource, "py", "count.py"},
    };
    for (const Case& c : cases) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(std::string(c.language) + (dark ? " dark" : " light"));
            const QImage image =
                render(QString::fromUtf8(c.source), QString::fromLatin1(c.language), dark, QString::fromLatin1(c.file));
            // Stops the test here, as a null image has no pixels to read below.
            ASSERT_FALSE(image.isNull());
            // The editor's background in the appearance's value.
            const QColor background = image.pixelColor(image.width() / 2, image.height() - 4);
            // Compared with the flag, so it checks both ways: below 0.5 when dark, 0.5 or more
            // when light.
            EXPECT_EQ(background.lightnessF() < 0.5, dark);
        }
    }
}

TEST(EditorRender, BigTextLightAndDark)
{
    // A big JSON shown through its window, halfway down, with find marks:
    // the whole text's scroll bar and line numbers are those of the middle.
    QString text = QStringLiteral("[\n");
    for (int i = 0; i < 60000; ++i)
        text += QStringLiteral("  {\"id\": %1, \"nombre\": \"elemento %1\", \"ok\": true},\n").arg(i);
    // Each generated line ends in a comma, so an empty object closes the array and keeps the JSON
    // valid. The text has 60003 lines.
    text += QStringLiteral("  {}\n]");
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        CodeEditorInputs inputs;
        inputs.text = text;
        inputs.language = QStringLiteral("json");
        inputs.indentStep = 2;
        inputs.matchRegex = FindPattern{QStringLiteral("elemento"), CompiledRegex::NoOption};
        CodeEditor editor(inputs);
        editor.setPalette(dark ? Palettes::dark() : Palettes::light());
        editor.resize(760, 470);
        editor.show();
        GuideTextView* view = editor.textView();
        // The checks below are about a windowed view; a text loaded whole would not exercise them.
        ASSERT_TRUE(view->isWindowed());
        view->scrollToLine(30000);
        // Made after the scroll, so the awaited signal belongs to a pass that ends with the view
        // already at the middle.
        QSignalSpy coloured(&editor, &CodeEditor::coloured);
        ASSERT_TRUE(coloured.wait(20000));
        ASSERT_FALSE(view->marks().isEmpty());
        const QImage image = editor.grab().toImage();
        image.save(QStringLiteral(QV_BINARY_DIR "/editor-big-%1.png")
                       .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        // Read after colouring and grabbing, neither of which may move the view.
        EXPECT_EQ(view->firstVisibleLine(), 30000);
    }
}
