#include "common/hash.h"

uint32_t THash::HashOf(const std::string& key) {
  if (key.empty()) throw EHashInvalidKeyError("Key cannot be an empty string");
  uint32_t h = 0x12345670u;
  for (unsigned char c : key) {
    h = (h << 4) + c;
    const uint32_t g = h & 0xF0000000u;
    // The top nibble is folded back in with "or" and never cleared, so long
    // keys saturate towards all-ones; bucket order depends on exactly this.
    if (g != 0) h |= g >> 24;
  }
  return h;
}

int THash::FindIndex(const std::string& key) const {
  for (const TBucketRecord& record : buckets_[static_cast<size_t>(BucketOf(key))]) {
    if (record.key == key) return record.index;
  }
  return -1;
}

int THash::AddKey(const std::string& key) {
  const int index = static_cast<int>(count_);
  buckets_[static_cast<size_t>(BucketOf(key))].push_back({key, index});
  ++count_;
  return index;
}

void THash::ThrowNotFound(const std::string& key) {
  throw EHashFindError("Key \"" + key + "\" not found");
}

void THash::Restart() {
  currentBucket_ = -1;
  currentIndex_ = 0;
  // A key from an earlier pass must not be reported before Next.
  currentKey_.clear();
  iterating_ = true;
}

bool THash::Next() {
  if (!iterating_) {
    throw EHashIterateError(
        "Cannot get Next as the hash has been modified since Restart was called");
  }
  if (currentBucket_ == -1) {
    currentBucket_ = 0;
    currentIndex_ = 0;
  }
  while (currentBucket_ < BucketCount) {
    const auto& bucket = buckets_[static_cast<size_t>(currentBucket_)];
    if (currentIndex_ < bucket.size()) {
      currentKey_ = bucket[currentIndex_].key;
      ++currentIndex_;
      return true;
    }
    ++currentBucket_;
    currentIndex_ = 0;
  }
  return false;
}

std::string THash::CurrentKey() const {
  if (!iterating_) {
    throw EHashIterateError(
        "Cannot find CurrentKey as the hash has been modified since Restart was called");
  }
  if (currentKey_.empty()) {
    throw EHashIterateError("Cannot find CurrentKey as Next has not yet been called after Restart");
  }
  return currentKey_;
}

void TStringHash::SetValue(const std::string& key, const std::string& value) {
  const int index = FindIndex(key);
  if (index >= 0) {
    items_[static_cast<size_t>(index)] = value;
  } else {
    AddKey(key);
    items_.push_back(value);
  }
  Modified();
}

const std::string& TStringHash::GetValue(const std::string& key) const {
  const int index = FindIndex(key);
  if (index < 0) ThrowNotFound(key);
  return items_[static_cast<size_t>(index)];
}
