// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultConsent.h"

#include "base/L10n.h"
#include "settings/Settings.h"

QList<VaultConsent::Point> VaultConsent::points()
{
    return {
        {QStringLiteral("key.slash"), tr_("Tu contraseña maestra no se puede recuperar"),
         tr_("Si la olvidas y no tienes la huella activada, los datos se pierden. Ni Tarnfeld ni nadie puede "
             "recuperarlos.")},
        {QStringLiteral("checkmark.shield"), tr_("Sin auditoría externa"),
         tr_("Los datos se cifran en este equipo, pero ninguna empresa independiente ha auditado la seguridad de la "
             "bóveda.")},
        {QStringLiteral("ladybug"), tr_("Un equipo infectado no es seguro"),
         tr_("Un programa malicioso instalado en tu equipo podría leer la pantalla, el teclado o el portapapeles "
             "mientras la bóveda está abierta.")},
        {QStringLiteral("rectangle.dashed.badge.record"), tr_("Cuidado al compartir pantalla"),
         tr_("Esta ventana aparece en capturas, grabaciones y pantallas compartidas. No la abras mientras "
             "compartes pantalla o grabas.")},
        {QStringLiteral("creditcard"), tr_("Tarjetas"),
         tr_("Te recomendamos no guardar el código de seguridad ni el PIN.")},
        {QStringLiteral("externaldrive"), tr_("La copia de seguridad depende de ti"),
         tr_("La bóveda existe solo en este equipo. Si el equipo se daña o se pierde y no copiaste el archivo cifrado, "
             "los datos se pierden.")},
    };
}

bool VaultConsent::accept(Settings& settings, const QDateTime& now)
{
    // The date goes first: should the second write be lost, the notices
    // show again rather than count as accepted without a date.
    const bool dated = settings.setDate(SettingKey::vaultConsentDate, now);
    const bool versioned = settings.setInteger(SettingKey::vaultConsentVersion, 1);
    return dated && versioned;
}

int VaultConsent::version(const Settings& settings)
{
    return settings.vaultConsentVersion();
}

std::optional<QDateTime> VaultConsent::date(const Settings& settings)
{
    return settings.vaultConsentDate();
}
