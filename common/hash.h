// String-keyed tables with a fixed set of 128 buckets. Lookups of absent keys
// fail with an error; callers that want a default catch it. Iteration runs in
// ascending bucket order and, within a bucket, in insertion order, which is the
// order the settings dump relies on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class EHashError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EHashFindError : public EHashError {
 public:
  using EHashError::EHashError;
};
class EHashIterateError : public EHashError {
 public:
  using EHashError::EHashError;
};
class EHashInvalidKeyError : public EHashError {
 public:
  using EHashError::EHashError;
};

class THash {
 public:
  static constexpr int BucketBits = 7;
  static constexpr int BucketCount = 1 << BucketBits;
  static constexpr uint32_t BucketMask = BucketCount - 1;

  // The full 32-bit hash of a key; an empty key raises EHashInvalidKeyError.
  static uint32_t HashOf(const std::string& key);
  static int BucketOf(const std::string& key) { return static_cast<int>(HashOf(key) & BucketMask); }

  bool Exists(const std::string& key) const { return FindIndex(key) >= 0; }
  size_t Count() const { return count_; }

  void Restart();
  // Moves to the next key; false once every key has been returned.
  bool Next();
  std::string CurrentKey() const;

 protected:
  THash() = default;
  ~THash() = default;
  THash(const THash&) = delete;
  THash& operator=(const THash&) = delete;

  // Item index of key, or -1.
  int FindIndex(const std::string& key) const;
  // Records a new key under the next item index and returns that index.
  int AddKey(const std::string& key);
  // Any store ends a running iteration.
  void Modified() { iterating_ = false; }
  [[noreturn]] static void ThrowNotFound(const std::string& key);

 private:
  struct TBucketRecord {
    std::string key;
    int index;
  };
  std::array<std::vector<TBucketRecord>, BucketCount> buckets_;
  size_t count_ = 0;
  bool iterating_ = false;
  std::string currentKey_;
  int currentBucket_ = -1;
  size_t currentIndex_ = 0;
};

class TStringHash : public THash {
 public:
  TStringHash() = default;
  void SetValue(const std::string& key, const std::string& value);
  const std::string& GetValue(const std::string& key) const;

 private:
  std::vector<std::string> items_;
};

// Owns its objects: replacing a key frees the object held before, and the
// table frees every object when it is destroyed.
template <class T>
class TObjectHash : public THash {
 public:
  TObjectHash() = default;

  void SetObject(const std::string& key, std::unique_ptr<T> object) {
    int index = FindIndex(key);
    if (index >= 0) {
      items_[static_cast<size_t>(index)] = std::move(object);
    } else {
      index = AddKey(key);
      items_.resize(static_cast<size_t>(index) + 1);
      items_[static_cast<size_t>(index)] = std::move(object);
    }
    Modified();
  }

  T& GetObject(const std::string& key) const {
    const int index = FindIndex(key);
    if (index < 0) ThrowNotFound(key);
    return *items_[static_cast<size_t>(index)];
  }

 private:
  std::vector<std::unique_ptr<T>> items_;
};
