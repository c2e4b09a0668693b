/*
 * Encrypts and decrypts texts with one per-user key that lives in a file and is cached in memory.
 * Both directions build the same associated data from the bound name and fetch the key through
 * UserKey; sealing may create it, opening may not. A sealed blob is laid out as nonce, cipher
 * text, tag, and both functions rely on that order. Failures end in nullopt without saying which
 * step failed.
 */
#include "platform/sys/secret_box.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sys/base64.h"
#include "platform/sys/folders.h"

namespace platform::sys {
namespace {

constexpr size_t kKeySize = 32;
// OpenSSL's GCM takes 12 bytes of nonce by default, so neither direction sets a length.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// Binds every sealed text to its purpose and format version.
constexpr std::string_view kAssociatedData = "kestrava sealed text 1";

using Key = std::array<unsigned char, kKeySize>;

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// Succeeds only on an exact length: a 31-byte file hits end of file inside the loop, a 33-byte one
// fails the extra read.
bool ReadAll(int fd, unsigned char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    unsigned char extra;
    return read(fd, &extra, 1) == 0;  // exactly the key, nothing after it
}

// The key file must be a regular file of ours holding exactly one key; looser permissions
// are tightened.
std::optional<Key> ReadKeyFile(const std::filesystem::path& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Key key;
    struct stat st;
    // The tests stop at the first failure, so only a regular file of this user gets its mode
    // changed; 0640 & 077 leaves 040 and leads to fchmod.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
              ((st.st_mode & 077) == 0 || fchmod(fd, 0600) == 0) && ReadAll(fd, key.data(), key.size());
    close(fd);
    return ok ? std::optional<Key>(key) : std::nullopt;
}

// Creates the key file once: written in full to a private temporary file, then linked into
// place, so a concurrent creator or a crash never leaves a short key behind.
std::optional<Key> CreateKeyFile(const std::filesystem::path& path) {
    Key key;
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
    std::string temp = path.string() + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Synced before the final name appears, so that a crash does not leave the name on unwritten
    // contents.
    bool ok = fchmod(fd, 0600) == 0 && write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
              fsync(fd) == 0;
    close(fd);
    // link() fails when the name exists, where rename() would replace a key another process may
    // already have used.
    const bool linked = ok && link(temp.c_str(), path.c_str()) == 0;
    // Worked out before unlink(), which may change errno.
    const bool lostRace = ok && !linked && errno == EEXIST;
    unlink(temp.c_str());
    if (lostRace) return ReadKeyFile(path);
    return linked ? std::optional<Key>(key) : std::nullopt;
}

std::optional<Key> UserKey(bool create) {
    static std::mutex lock;
    static std::filesystem::path cachedPath;
    static std::optional<Key> cached;
    const std::filesystem::path path = SecretKeyPath();
    if (path.empty()) return std::nullopt;
    std::lock_guard<std::mutex> guard(lock);
    // The cache counts only for the path it was read from, so a changed data folder leads to a
    // fresh read.
    if (cached && cachedPath == path) return cached;
    std::optional<Key> key = ReadKeyFile(path);
    if (!key && create && errno == ENOENT) key = CreateKeyFile(path);
    if (key) {
        cached = key;
        cachedPath = path;
    }
    return key;
}

// The fixed text alone for unbound texts (all that older versions sealed), else the fixed text, a
// zero byte and what the text is bound to.
std::string AssociatedData(std::string_view bound) {
    std::string data(kAssociatedData);
    // "pass" gives 22 + 1 + 4 = 27 bytes; the zero byte marks where the fixed text ends.
    if (!bound.empty()) data.append(1, '\0').append(bound);
    return data;
}

}  // namespace

std::filesystem::path SecretKeyPath() {
    const std::filesystem::path folder = UserDataFolder();
    return folder.empty() ? folder : folder / "secret.key";
}

std::optional<std::string> SealText(std::string_view plain, std::string_view bound) {
    const std::string associated = AssociatedData(bound);
    const std::optional<Key> key = UserKey(true);
    if (!key) return std::nullopt;
    // Five bytes of text make 12 + 5 + 16 = 33 bytes before base64.
    std::vector<unsigned char> out(kNonceSize + plain.size() + kTagSize);
    unsigned char* nonce = out.data();
    unsigned char* body = nonce + kNonceSize;
    unsigned char* tag = body + plain.size();
    // A fresh nonce per call: GCM loses its protection when one repeats under the same key.
    if (RAND_bytes(nonce, kNonceSize) != 1) return std::nullopt;
    Cipher c(EVP_CIPHER_CTX_new());
    int n = 0;
    // A null output pointer passes the associated data, which must come before the text; the tag
    // exists only after the final step.
    if (!c || EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
        EVP_EncryptUpdate(c.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(associated.data()),
                          static_cast<int>(associated.size())) != 1 ||
        EVP_EncryptUpdate(c.get(), body, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(c.get(), body + n, &n) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1)
        return std::nullopt;
    return Base64Encode(out);
}

std::optional<std::string> OpenSealedText(std::string_view sealed, std::string_view bound) {
    const std::string associated = AssociatedData(bound);
    const std::optional<std::vector<unsigned char>> bytes = Base64Decode(sealed);
    // Keeps bodySize below from wrapping; exactly 28 bytes is the size of a sealed empty text.
    if (!bytes || bytes->size() < kNonceSize + kTagSize) return std::nullopt;
    // A newly made key could not open an existing text, so none is created.
    const std::optional<Key> key = UserKey(false);
    if (!key) return std::nullopt;
    const unsigned char* nonce = bytes->data();
    const unsigned char* body = nonce + kNonceSize;
    const size_t bodySize = bytes->size() - kNonceSize - kTagSize;
    std::vector<unsigned char> tag(body + bodySize, body + bodySize + kTagSize);
    std::string plain(bodySize, '\0');
    auto* plainBytes = reinterpret_cast<unsigned char*>(plain.data());
    Cipher c(EVP_CIPHER_CTX_new());
    int n = 0, last = 0;
    // Until the final call has compared the tag, plain holds unverified text, so it is returned
    // only after that succeeds.
    if (!c || EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
        EVP_DecryptUpdate(c.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(associated.data()),
                          static_cast<int>(associated.size())) != 1 ||
        EVP_DecryptUpdate(c.get(), plainBytes, &n, body, static_cast<int>(bodySize)) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(c.get(), plainBytes + n, &last) != 1)
        return std::nullopt;
    return plain;
}

}  // namespace platform::sys
