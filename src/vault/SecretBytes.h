// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include <QByteArrayView>

// A byte buffer for key material and decrypted text. Its memory is never
// shared with another object: a copy owns fresh memory, and every buffer is
// overwritten with zeros (by a call the compiler may not remove) before it
// is given back, also when it grows. Nothing of its content is ever printed.
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size); // that many zero bytes
    explicit SecretBytes(QByteArrayView bytes);
    SecretBytes(const SecretBytes& other);
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(const SecretBytes& other);
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    ~SecretBytes();

    std::size_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    unsigned char* data() { return m_data; }
    const unsigned char* data() const { return m_data; }
    // A view without a copy; valid while this buffer lives unchanged.
    QByteArrayView view() const { return {reinterpret_cast<const char*>(m_data), qsizetype(m_size)}; }

    void append(QByteArrayView bytes);
    void append(char c);
    void reserve(std::size_t capacity);
    // Wipes the content and makes the buffer empty.
    void clear();

    friend bool operator==(const SecretBytes& a, const SecretBytes& b);

private:
    void grow(std::size_t needed);

    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// Overwrites `size` bytes at `data` with zeros; the compiler may not drop it.
void wipeMemory(void* data, std::size_t size);

// Appends the UTF-8 form of one code point, so a secret text never passes
// through an ordinary (unwiped) encoding buffer.
void appendUtf8(SecretBytes& out, char32_t c);
