// Byte streams the library reads from and writes to: an in-memory stream that
// can go back (tag bodies are back-patched) and a file stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to n bytes; returns how many were read (0 at the end).
  virtual size_t Read(void* buffer, size_t n) = 0;
  virtual void Write(const void* buffer, size_t n) = 0;
  virtual int64_t Position() const = 0;
  // Absolute position; seeking past the end of a memory stream is allowed
  // (a later write extends it with zero bytes).
  virtual void Seek(int64_t position) = 0;
  virtual int64_t Size() const = 0;

  // Exactly n bytes or EStreamError.
  void ReadBuffer(void* buffer, size_t n);
  // Copies count bytes from the current position of source to this stream.
  void CopyFrom(TStream& source, int64_t count);
  // Rewinds source and copies all of it.
  void CopyAll(TStream& source);
  int64_t Remaining() const { return Size() - Position(); }
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}
  TMemoryStream(const uint8_t* data, size_t n) : data_(data, data + n) {}

  size_t Read(void* buffer, size_t n) override;
  void Write(const void* buffer, size_t n) override;
  int64_t Position() const override { return static_cast<int64_t>(pos_); }
  void Seek(int64_t position) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }

  void Clear() {
    data_.clear();
    pos_ = 0;
  }
  void SetSize(size_t n);
  const std::vector<uint8_t>& Data() const { return data_; }
  std::vector<uint8_t>& Data() { return data_; }
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

// Move-only wrapper over a C file; the destructor closes without throwing.
class TFileStream : public TStream {
 public:
  enum class Mode { Read, Create };
  TFileStream(const std::string& path, Mode mode);
  ~TFileStream() override;

  size_t Read(void* buffer, size_t n) override;
  void Write(const void* buffer, size_t n) override;
  int64_t Position() const override;
  void Seek(int64_t position) override;
  int64_t Size() const override;
  // Flushes and closes; reports a failed flush (a full disk) as EStreamError.
  void Close();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path);
