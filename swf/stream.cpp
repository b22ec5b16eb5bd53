#include "swf/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "swf/errors.h"

namespace {

// The reason, such as a full disk, is what the user needs to act on.
std::string writeFailure(const std::string& path, int error) {
  std::string message = "Cannot write file \"" + path + "\"";
  if (error != 0) message += std::string(": ") + std::strerror(error);
  return message;
}

}  // namespace

void ThrowStreamError(const std::string& message) { throw EStreamError(message); }
void ThrowFormatError(const std::string& message) { throw ESWFFormatError(message); }

void TStream::ReadBuffer(void* buffer, size_t n) {
  if (n == 0) return;
  if (Read(buffer, n) != n) ThrowStreamError("Stream read error");
}

void TStream::CopyFrom(TStream& source, int64_t count) {
  uint8_t chunk[65536];
  while (count > 0) {
    size_t n = static_cast<size_t>(std::min<int64_t>(count, sizeof chunk));
    source.ReadBuffer(chunk, n);
    Write(chunk, n);
    count -= static_cast<int64_t>(n);
  }
}

void TStream::CopyAll(TStream& source) {
  source.Seek(0);
  CopyFrom(source, source.Size());
}

size_t TMemoryStream::Read(void* buffer, size_t n) {
  if (pos_ >= data_.size()) return 0;
  n = std::min(n, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, size_t n) {
  if (n == 0) return;
  if (pos_ + n > data_.size()) data_.resize(pos_ + n);
  std::memcpy(data_.data() + pos_, buffer, n);
  pos_ += n;
}

void TMemoryStream::Seek(int64_t position) {
  if (position < 0) ThrowStreamError("Stream seek before start");
  pos_ = static_cast<size_t>(position);
}

void TMemoryStream::SetSize(size_t n) {
  data_.resize(n);
  pos_ = std::min(pos_, n);
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  data_ = ReadWholeFile(path);
  pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  TFileStream f(path, TFileStream::Mode::Create);
  f.Write(data_.data(), data_.size());
  f.Close();
}

TFileStream::TFileStream(const std::string& path, Mode mode) : path_(path) {
  file_ = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "wb");
  if (!file_) {
    ThrowStreamError((mode == Mode::Read ? "Cannot open file \"" : "Cannot create file \"") + path +
                     "\": " + std::strerror(errno));
  }
}

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

void TFileStream::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  errno = 0;
  bool failed = std::fflush(f) != 0 || std::ferror(f);
  int error = errno;
  if (std::fclose(f) != 0) {
    failed = true;
    if (error == 0) error = errno;
  }
  if (failed) ThrowStreamError(writeFailure(path_, error));
}

size_t TFileStream::Read(void* buffer, size_t n) { return std::fread(buffer, 1, n, file_); }

void TFileStream::Write(const void* buffer, size_t n) {
  if (n == 0) return;
  errno = 0;
  if (std::fwrite(buffer, 1, n, file_) != n) ThrowStreamError(writeFailure(path_, errno));
}

int64_t TFileStream::Position() const { return std::ftell(file_); }

void TFileStream::Seek(int64_t position) {
  if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) ThrowStreamError("Stream seek error");
}

int64_t TFileStream::Size() const {
  long here = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  long size = std::ftell(file_);
  std::fseek(file_, here, SEEK_SET);
  return size;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  TFileStream f(path, TFileStream::Mode::Read);
  std::vector<uint8_t> data(static_cast<size_t>(f.Size()));
  f.ReadBuffer(data.data(), data.size());
  return data;
}
