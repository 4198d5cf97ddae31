#include "base/sha256.h"

#include <algorithm>
#include <array>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <bcrypt.h>
#else
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <optional>
#endif

namespace tx8conv {
namespace {

constexpr std::size_t kDigestSize = 32;

std::string to_hex(const std::array<unsigned char, kDigestSize>& digest) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * kDigestSize);
  for (const unsigned char byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

}  // namespace

#ifdef _WIN32

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool failed = false;

  void start() {
    failed = !algorithm && !BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(
                               &algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    failed =
        failed || !BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  }
  void stop() {
    if (hash) BCryptDestroyHash(hash);
    hash = nullptr;
  }
  ~State() {
    stop();
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) { state_->start(); }

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) {
  // A part larger than a ULONG goes in several calls.
  while (!bytes.empty() && !state_->failed) {
    const std::size_t part = std::min<std::size_t>(bytes.size(), 1u << 30);
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    state_->failed =
        !BCRYPT_SUCCESS(BCryptHashData(state_->hash, data, static_cast<ULONG>(part), 0));
    bytes.remove_prefix(part);
  }
}

std::string Sha256::finish() {
  std::array<unsigned char, kDigestSize> digest{};
  const bool done = !state_->failed &&
                    BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), kDigestSize, 0));
  state_->stop();
  state_->start();
  return done ? to_hex(digest) : std::string();
}

#else

namespace {

// What a digest needs of libcrypto. The library is loaded with the first digest, not when
// the program starts: its relocations cost every process about half a millisecond, and
// most runs take no digest.
struct Crypto {
  decltype(&EVP_MD_CTX_new) new_context = nullptr;
  decltype(&EVP_MD_CTX_free) free_context = nullptr;
  decltype(&EVP_DigestInit_ex2) init = nullptr;
  decltype(&EVP_DigestUpdate) update = nullptr;
  decltype(&EVP_DigestFinal_ex) final = nullptr;
  const EVP_MD* sha256 = nullptr;  // fetched once: a fetch costs more than a small program's digest
};

template <class Function>
bool bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

std::optional<Crypto> load_crypto() {
  // The libcrypto that the headers belong to.
  const std::string name = "libcrypto.so." + std::to_string(OPENSSL_SHLIB_VERSION);
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return std::nullopt;
  Crypto crypto;
  decltype(&EVP_MD_fetch) fetch = nullptr;
  if (!bind(library, "EVP_MD_CTX_new", crypto.new_context) ||
      !bind(library, "EVP_MD_CTX_free", crypto.free_context) ||
      !bind(library, "EVP_DigestInit_ex2", crypto.init) ||
      !bind(library, "EVP_DigestUpdate", crypto.update) ||
      !bind(library, "EVP_DigestFinal_ex", crypto.final) || !bind(library, "EVP_MD_fetch", fetch))
    return std::nullopt;
  crypto.sha256 = fetch(nullptr, "SHA256", nullptr);
  if (!crypto.sha256) return std::nullopt;
  return crypto;
}

// libcrypto's functions, loaded once per process and never changed; null when it is missing.
const Crypto* crypto() {
  static const std::optional<Crypto> loaded = load_crypto();
  return loaded ? &*loaded : nullptr;
}

}  // namespace

struct Sha256::State {
  const Crypto* crypto = tx8conv::crypto();
  EVP_MD_CTX* context = crypto ? crypto->new_context() : nullptr;
  bool started = false;
  bool failed = false;

  // Starts a digest when none is under way; a finished digest starts anew only when used.
  void start() {
    if (started) return;
    started = true;
    failed = !context || crypto->init(context, crypto->sha256, nullptr) != 1;
  }
  ~State() {
    if (context) crypto->free_context(context);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) {
  state_->start();
  if (!state_->failed)
    state_->failed = state_->crypto->update(state_->context, bytes.data(), bytes.size()) != 1;
}

std::string Sha256::finish() {
  state_->start();
  std::array<unsigned char, kDigestSize> digest{};
  unsigned int size = 0;
  const bool done = !state_->failed &&
                    state_->crypto->final(state_->context, digest.data(), &size) == 1 &&
                    size == kDigestSize;
  state_->started = false;
  return done ? to_hex(digest) : std::string();
}

#endif

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest;
  digest.add(bytes);
  return digest.finish();
}

}  // namespace tx8conv
