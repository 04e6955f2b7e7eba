// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Org.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonValue>

namespace {

// Turns an Org into JSON and back, both directions sharing these keys, and hashes it; decoding
// checks the types first and fills a local Org, so a bad value gives nullopt and never a
// half-filled record.
const QLatin1String kName("name"), kStatus("status"), kTags("tags"), kNotes("notes"), kNextStep("nextStep"),
    kPinned("pinned"), kStatusSet("statusSet");

} // namespace

// Takes in the fields the defaulted operator== compares, so equal records hash alike; the order of
// the tags counts in both.
size_t qHash(const Org& o, size_t seed) noexcept
{
    return qHashMulti(seed, o.name, int(o.status), o.tags, o.notes, o.nextStep, o.pinned, o.statusSet);
}

QJsonObject toJson(const Org& o)
{
    return {{kName, o.name},
            {kStatus, statusRawValue(o.status)},
            {kTags, QJsonArray::fromStringList(o.tags)},
            {kNotes, o.notes},
            {kNextStep, o.nextStep},
            {kPinned, o.pinned},
            {kStatusSet, o.statusSet}};
}

std::optional<Org> orgFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject obj = value.toObject();
    const QJsonValue name = obj.value(kName), status = obj.value(kStatus), tags = obj.value(kTags),
                     notes = obj.value(kNotes), nextStep = obj.value(kNextStep), pinned = obj.value(kPinned),
                     statusSet = obj.value(kStatusSet);
    // A missing key reads as Undefined, which fails its type test, so it is refused just as a
    // wrong type is; extra keys are ignored.
    if (!name.isString() || !status.isString() || !tags.isArray() || !notes.isString() || !nextStep.isString()
        || !pinned.isBool() || !statusSet.isBool())
        return std::nullopt;
    const std::optional<Status> s = statusFromRawValue(status.toString());
    if (!s)
        return std::nullopt;
    Org o;
    o.name = name.toString();
    o.status = *s;
    for (const QJsonValue& t : tags.toArray()) {
        // One bad tag refuses the whole entry: ["a", 3] gives nullopt, not the tag "a" alone.
        if (!t.isString())
            return std::nullopt;
        o.tags << t.toString();
    }
    o.notes = notes.toString();
    o.nextStep = nextStep.toString();
    o.pinned = pinned.toBool();
    o.statusSet = statusSet.toBool();
    return o;
}
