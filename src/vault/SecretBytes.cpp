// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/SecretBytes.h"

#include <cstring>
#include <new>
#include <utility>

#include <openssl/crypto.h>

// Keeps secret bytes in one heap block that is zeroed before it is given up. Appending goes
// through grow, which alone allocates and carries content over; clear, assignment and the
// destructor wipe the whole capacity, not just the used size. A moved-from object has no block and
// can be filled again.
void wipeMemory(void* data, std::size_t size)
{
    if (data && size)
        OPENSSL_cleanse(data, size);
}

SecretBytes::SecretBytes(std::size_t size)
{
    // Fresh blocks come zeroed from grow, so setting m_size is enough; a size of 0 allocates
    // nothing and leaves m_data null.
    grow(size);
    m_size = size;
}

SecretBytes::SecretBytes(QByteArrayView bytes)
{
    append(bytes);
}

SecretBytes::SecretBytes(const SecretBytes& other)
{
    append(other.view());
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

SecretBytes& SecretBytes::operator=(const SecretBytes& other)
{
    if (this != &other) {
        clear();
        append(other.view());
    }
    return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        clear();
        ::operator delete(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

SecretBytes::~SecretBytes()
{
    wipeMemory(m_data, m_capacity);
    ::operator delete(m_data);
}

void SecretBytes::grow(std::size_t needed)
{
    if (needed <= m_capacity)
        return;
    // Doubles from 64: a need of 100 gives 128, and a later need of 300 gives 512.
    std::size_t capacity = m_capacity ? m_capacity : 64;
    while (capacity < needed)
        capacity *= 2;
    // Allocated before the old block is touched: if this throws, the content stays as it was.
    auto* fresh = static_cast<unsigned char*>(::operator new(capacity));
    std::memset(fresh, 0, capacity);
    if (m_size)
        std::memcpy(fresh, m_data, m_size);
    // The old block is wiped before it goes back to the allocator, so a
    // growing buffer leaves no copies of its content behind.
    wipeMemory(m_data, m_capacity);
    ::operator delete(m_data);
    m_data = fresh;
    m_capacity = capacity;
}

void SecretBytes::reserve(std::size_t capacity)
{
    grow(capacity);
}

void SecretBytes::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    // `bytes` must not view this buffer, since growing frees the old block before the copy below
    // reads it.
    grow(m_size + std::size_t(bytes.size()));
    std::memcpy(m_data + m_size, bytes.data(), std::size_t(bytes.size()));
    m_size += std::size_t(bytes.size());
}

void SecretBytes::append(char c)
{
    grow(m_size + 1);
    m_data[m_size++] = static_cast<unsigned char>(c);
}

void SecretBytes::clear()
{
    wipeMemory(m_data, m_capacity);
    m_size = 0;
}

bool operator==(const SecretBytes& a, const SecretBytes& b)
{
    // The comparison takes the same time wherever the bytes differ; unequal sizes return at once.
    return a.m_size == b.m_size && CRYPTO_memcmp(a.m_data, b.m_data, a.m_size) == 0;
}

// For example, U+20AC takes three bytes: 0x20AC >> 12 is 2, giving E2, then come 82 and AC.
void appendUtf8(SecretBytes& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}
