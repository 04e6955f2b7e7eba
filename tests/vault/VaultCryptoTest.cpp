// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QSet>

#include "vault/VaultCrypto.h"
#include "vault/VaultStorage.h"

namespace {

// Checks the cryptographic base of the vault against published vectors and against its own rules
// for refusing input. Keys come from a password through `derive`, from `randomBytes` or from HKDF,
// and then go into `seal` and `open` with a box laid out as nonce, ciphertext and tag. The context
// string built by VaultStorage is tested for its exact bytes, since data passed alongside a box
// must be the same for sealing and opening. Secrets travel as SecretBytes, and hexadecimal text is
// used to write keys and compare results.
SecretBytes hexKey(const char* hex)
{
    return SecretBytes(QByteArray::fromHex(hex));
}

// The digits come out in lower case, so expected values must be written that way too.
QByteArray hexOf(const SecretBytes& b)
{
    return b.view().toByteArray().toHex();
}

} // namespace

// Published PBKDF2-HMAC-SHA256 vectors (RFC 7914 section 11 and the widely
// used ones for "password"/"salt"), first 32 bytes of output.
TEST(VaultCrypto, DeriveReproducesPbkdf2HmacSha256Vectors)
{
    const struct
    {
        const char* password;
        const char* salt;
        qint64 iterations;
        // 64 hexadecimal digits, which is the 32 bytes that `derive` returns.
        const char* key;
    } table[] = {
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwd", "salt", 1, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"},
        {"Password", "NaCl", 80000, "4ddc1f9a8753e5b38e315758593ec76038f07aaabca1c6f932638d0b67bc52f2"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
    };
    for (const auto& row : table) {
        // The salt is read up to its first zero byte, so this table can hold text salts but not
        // binary ones.
        const auto key = VaultStorage::derive(QString::fromLatin1(row.password), QByteArray(row.salt), row.iterations);
        ASSERT_TRUE(key.has_value()) << row.password;
        EXPECT_EQ(hexOf(*key), QByteArray(row.key)) << row.password << " " << row.iterations;
    }
}

TEST(VaultCrypto, DeriveNormalisesAndRefusesCountsOutOfRange)
{
    const QByteArray salt(32, '\x01');
    // The same word written with U+00E9 and with "e" followed by U+0301. The bytes differ, so the
    // keys agree only if the password is normalised before it is hashed. Without that, a password
    // typed on another system could fail to open the vault.
    const auto composed = VaultStorage::derive(QStringLiteral("\u00E9t\u00E9"), salt, 10);
    const auto decomposed = VaultStorage::derive(QStringLiteral("e\u0301te\u0301"), salt, 10);
    ASSERT_TRUE(composed && decomposed);
    EXPECT_TRUE(*composed == *decomposed);
    // An empty password still gives a key, and one iteration is accepted.
    EXPECT_TRUE(VaultStorage::derive(QString(), salt, 1).has_value());
    // A count out of range gives no key at all. It is not moved to the nearest allowed value,
    // which would give a key for a count nobody asked for.
    EXPECT_FALSE(VaultStorage::derive(QStringLiteral("x"), salt, 0).has_value());
    EXPECT_FALSE(VaultStorage::derive(QStringLiteral("x"), salt, -5).has_value());
    EXPECT_FALSE(VaultStorage::derive(QStringLiteral("x"), salt, 10000001).has_value());
}

// Published AES-256-GCM test vectors (McGrew and Viega, test cases 13, 14, 16),
// given in the combined form nonce + ciphertext + tag.
TEST(VaultCrypto, OpenReadsPublishedGcmVectors)
{
    const SecretBytes zero = hexKey("0000000000000000000000000000000000000000000000000000000000000000");
    const QByteArray nonce0 = QByteArray::fromHex("000000000000000000000000");

    // The shortest valid box, 12 bytes of nonce and 16 of tag with nothing between. It must open
    // to an empty value, so success has to be read from the result and not from its length.
    const auto empty =
        VaultCrypto::open(zero, QByteArray(nonce0 + QByteArray::fromHex("530f8afbc74536b9a963b4f1c4cb738b")), {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty.value().isEmpty());

    const auto block = VaultCrypto::open(zero,
                                         QByteArray(nonce0 + QByteArray::fromHex("cea7403d4d606b6e074ec5d3baf39d18")
                                                    + QByteArray::fromHex("d0d1c8a799996bf0265b98b5d48ab919")),
                                         {});
    ASSERT_TRUE(block);
    // 32 digits "0" stand for 16 zero bytes, one cipher block.
    EXPECT_EQ(hexOf(block.value()), QByteArray(32, '0'));

    const SecretBytes key = hexKey("fef312da011a298e5a9f32d53636861ad4669669c93304e5672b857861f61647");
    // The ciphertext is 60 bytes, three whole blocks and one of 12, so this also covers a last
    // block that is not full.
    const QByteArray box =
        QByteArray::fromHex("cafebabefacedbaddecaf888")
        + QByteArray::fromHex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b10"
                              "56828838c5f61e6393ba7a0abcc9f662")
        + QByteArray::fromHex("76fc6ece0f4e1768cddf8853bb2d551b");
    const QByteArray aad = QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
    const auto opened = VaultCrypto::open(key, box, aad);
    ASSERT_TRUE(opened);
    EXPECT_EQ(
        hexOf(opened.value()),
        QByteArray("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525"
                   "b16aedf5aa0de657ba637b39"));
    // With the additional data one byte short, 19 instead of 20, the tag no longer matches and no
    // plaintext is given.
    EXPECT_FALSE(VaultCrypto::open(key, box, aad.chopped(1)));
}

TEST(VaultCrypto, SealUsesAFreshNonceAndOpensOnlyWithItsKeyAndData)
{
    const auto key = VaultCrypto::randomBytes(32);
    const auto other = VaultCrypto::randomBytes(32);
    ASSERT_TRUE(key && other);
    const QByteArray plain("elementos secretos");
    // GCM loses its protection if a nonce is used twice with one key, so the nonces of the 20
    // boxes are gathered here and must all differ.
    QSet<QByteArray> nonces;
    for (int i = 0; i < 20; ++i) {
        const auto box = VaultCrypto::seal(*key, plain, "ctx");
        ASSERT_TRUE(box);
        // The box adds 12 bytes of nonce and 16 of tag, so 18 bytes of text become 46.
        EXPECT_EQ(box.value().size(), plain.size() + 28);
        EXPECT_FALSE(box.value().contains(plain));
        nonces.insert(box.value().left(12));
        const auto opened = VaultCrypto::open(*key, box.value(), "ctx");
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened.value().view().toByteArray(), plain);
        // A wrong key, other context data and a tag missing its last byte must each fail the
        // check, though the rest of the input is right.
        EXPECT_FALSE(VaultCrypto::open(*other, box.value(), "ctx"));
        EXPECT_FALSE(VaultCrypto::open(*key, box.value(), "ctx2"));
        EXPECT_FALSE(VaultCrypto::open(*key, box.value().chopped(1), "ctx"));
    }
    EXPECT_EQ(nonces.size(), 20);
    EXPECT_FALSE(VaultCrypto::seal(SecretBytes(16), plain, {})); // only 256-bit keys
    // 27 bytes is one short of nonce plus tag, so there is no room for a valid box.
    EXPECT_FALSE(VaultCrypto::open(*key, QByteArray(27, 'x'), {}));
}

TEST(VaultCrypto, ContextBindsVersionRoleCountAndSalt)
{
    // Starts with a zero byte and 0xff, which shows that the salt is added by its length and not
    // as text that ends at a zero.
    const QByteArray salt = QByteArray::fromHex("00ff") + QByteArray(30, 'a');
    const QByteArray ctx = VaultStorage::context(QLatin1String("items"), 2000000, salt);
    // 16 bytes of prefix, 16 of "1/items/2000000/" and 32 of salt make 64.
    ASSERT_EQ(ctx.size(), 16 + QByteArray("1/items/2000000/").size() + 32);
    EXPECT_TRUE(ctx.left(16).endsWith('/'));
    EXPECT_EQ(ctx.mid(16, 16), QByteArray("1/items/2000000/"));
    EXPECT_EQ(ctx.right(32), salt);
    EXPECT_EQ(VaultStorage::context(QLatin1String("key"), 7, salt).mid(16, 8), QByteArray("1/key/7/"));
    // The prefix does not depend on role or count, so two contexts with the same salt differ just
    // in the readable part.
    EXPECT_EQ(VaultStorage::context(QLatin1String("key"), 7, salt).left(16), ctx.left(16));
}

TEST(VaultCrypto, SecretBytesCopiesOwnTheirMemory)
{
    SecretBytes a(QByteArrayView("abc"));
    SecretBytes b = a;
    // Separate buffers are what lets `b` be cleared below without wiping `a`.
    EXPECT_NE(a.data(), b.data());
    EXPECT_TRUE(a == b);
    b.clear();
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(a.view(), QByteArrayView("abc"));
    for (int i = 0; i < 1000; ++i)
        a.append('x'); // growing keeps the content
    // The 3 bytes of "abc" plus 1000 appended ones, with no terminator counted.
    EXPECT_EQ(a.size(), 1003u);
    // Looks across the point where the old content meets the first appended byte.
    EXPECT_EQ(a.view().first(4), QByteArrayView("abcx"));
    SecretBytes moved = std::move(a);
    EXPECT_EQ(moved.size(), 1003u);
}

// RFC 5869 appendix A, test cases 1 and 3 (the second with empty salt and
// info, which the library must still accept).
TEST(VaultCrypto, HkdfReproducesRfc5869Vectors)
{
    const SecretBytes ikm(QByteArray(22, '\x0b'));
    // 42 bytes is more than the 32 that one SHA-256 output gives, so the expansion needs a second
    // round and cuts it short.
    const auto withSalt = VaultCrypto::hkdfSha256(ikm, QByteArray::fromHex("000102030405060708090a0b0c"),
                                                  QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9"), 42);
    ASSERT_TRUE(withSalt.has_value());
    EXPECT_EQ(hexOf(*withSalt),
              QByteArray("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
    const auto bare = VaultCrypto::hkdfSha256(ikm, {}, {}, 42);
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(hexOf(*bare),
              QByteArray("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"));
    // Salt and info may be empty, but empty key material gives no key.
    EXPECT_FALSE(VaultCrypto::hkdfSha256(SecretBytes(), {}, {}, 32).has_value());
}
