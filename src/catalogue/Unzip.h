// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>

#include <QString>

// A small ZIP extractor for the ChatGPT data export: reads the central
// directory (ZIP64 included), handles the stored and deflate methods, and
// writes the entries a filter accepts into a folder. Everything in the file
// is untrusted: every offset and length is checked against the file size,
// names that could leave the target folder are skipped, and each entry as
// well as the whole extraction is bounded in size.
namespace Unzip {

// Why an extraction stopped. Bad covers every structural fault of the
// archive (missing end record, wrong signature, a field outside the file,
// too many entries, an entry over the size bound, an unsupported method,
// deflate output over the bound); the others are the system's own errors
// while reading the ZIP, creating a folder, writing a file or inflating
// damaged deflate data.
enum class Fault { None, Bad, Read, Folder, Write, Inflate };

struct Outcome
{
    Fault fault = Fault::None;
    QString detail; // the system's error text; empty for Bad
    bool ok() const { return fault == Fault::None; }
};

// Receives each entry name as stored ("dir/file.json"); true extracts it.
using EntryFilter = std::function<bool(const QString& name)>;

// Bound of each entry's compressed size, declared uncompressed size and
// inflated output, in bytes. Read at every check; may be changed at any time.
extern std::atomic<qint64> maxEntrySize; // default 1,500,000,000
// Bound of all the bytes one extraction writes together, so that entries
// sharing one compressed body cannot multiply the output.
extern std::atomic<qint64> maxTotalSize; // default 3,000,000,000

// Extracts every accepted entry of `zipFile` into `target`, creating that
// folder and any sub-folders only when an entry is written. Stops at the
// first fault; files written before it stay on disk for the caller to
// remove. An entry whose name ends with "/", contains ".." or a NUL, or
// begins with "/" is skipped without error. Later entries of the same name
// replace earlier ones.
[[nodiscard]] Outcome extract(const QString& zipFile, const EntryFilter& entries, const QString& target);

} // namespace Unzip
