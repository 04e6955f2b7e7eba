// SPDX-License-Identifier: GPL-3.0-or-later
#include "DevToolChecks.h"

#include "devtools/Base64Text.h"
#include "devtools/ColorValues.h"
#include "devtools/Digests.h"
#include "devtools/HTMLEntities.h"
#include "devtools/JSONFormat.h"
#include "devtools/NumberBase.h"
#include "devtools/UrlEncoding.h"
#include "selftest/SelfTestRun.h"

void DevToolChecks::conversions(const SelfTestRun& run)
{
    const QString j = QStringLiteral(R"({"b":1,"a":{"z":[],"y":{}},"big":12345678901234567890})");
    {
        const Result<QString> out = JSONFormat::format(j, true, QStringLiteral("  "), false);
        run.check(QStringLiteral("json: conserva el orden y los números grandes"),
                  out.ok() && out.value().startsWith(QStringLiteral("{\n  \"b\": 1,\n  \"a\": {"))
                      && out.value().contains(QStringLiteral("12345678901234567890"))
                      && out.value().contains(QStringLiteral("\"z\": []")));
    }
    {
        const Result<QString> out = JSONFormat::format(j, false, QString(), true);
        run.check(QStringLiteral("json: ordenar claves"),
                  out.ok() && out.value().startsWith(QStringLiteral("{\"a\":")));
    }
    {
        const Result<QString> out = JSONFormat::format(QStringLiteral(R"({ "a" : "x y" })"), false, QString(), false);
        run.check(QStringLiteral("json: minificar"), out.ok() && out.value() == QStringLiteral(R"({"a":"x y"})"));
    }
    run.check(QStringLiteral("json: detecta errores"),
              !JSONFormat::format(QStringLiteral(R"({"a":})"), true, QStringLiteral("  "), false).ok());
    run.check(QStringLiteral("base64: sin relleno y variante URL"),
              Base64Text::decode(QStringLiteral("aG9sYQ")) == QStringLiteral("hola")
                  && Base64Text::decode(QStringLiteral("Pz8_Pz8-"))
                         == QStringLiteral("????"
                                           "?>"));
    run.check(QStringLiteral("html: entidades"),
              HTMLEntities::decode(QStringLiteral("a &amp; b &lt;b&gt; &#233; &#x1F600; &ntilde; &desconocida;"))
                  == QStringLiteral("a & b <b> é 😀 ñ &desconocida;"));
    run.check(QStringLiteral("html: no toca etiquetas"),
              HTMLEntities::decode(QStringLiteral("<b>hola</b>")) == QStringLiteral("<b>hola</b>"));
    run.check(QStringLiteral("url: igual que encodeURIComponent"),
              UrlEncoding::encode(QStringLiteral("a b&c=ñ/?")) == QStringLiteral("a%20b%26c%3D%C3%B1%2F%3F"));
    run.check(QStringLiteral("bases: prefijo solo al inicio"),
              NumberBase::parse(QStringLiteral("10b"), 16) == 267
                  && NumberBase::parse(QStringLiteral("0xFF"), 16) == 255
                  && NumberBase::parse(QStringLiteral("0b101"), 2) == 5
                  && NumberBase::parse(QStringLiteral("-12"), 10) == -12);
    {
        const QByteArray abc("abc");
        run.check(QStringLiteral("hash md5 / sha256 de 'abc'"),
                  Digests::hex(Digests::Algorithm::md5, abc) == QStringLiteral("900150983cd24fb0d6963f7d28e17f72")
                      && Digests::hex(Digests::Algorithm::sha256, abc)
                             == QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }
    run.check(QStringLiteral("colores: HEX"), ColorValues::parseHex(QStringLiteral("#D97857")).has_value()
                                                  && ColorValues::parseHex(QStringLiteral("abc")).has_value()
                                                  && !ColorValues::parseHex(QStringLiteral("zzz")).has_value());
}
