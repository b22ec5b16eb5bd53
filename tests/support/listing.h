// Action byte code as readable lines, for tests that compare generated
// scripts with their listings: written out, read back with our own reader,
// then described one action per line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "builder/movie.h"
#include "swf/actions.h"
#include "swf/bits.h"
#include "swf/stream.h"

using Listing = std::vector<std::string>;

inline Listing decodeBytes(const std::vector<uint8_t>& bytes) {
  TMemoryStream in(bytes);
  TBitsEngine reader(in);
  TSWFActionList list;
  ReadActionList(reader, list, static_cast<uint32_t>(bytes.size()));
  Listing lines;
  for (const auto& a : list) lines.push_back(DescribeAction(*a));
  return lines;
}

inline Listing decode(const TSWFActionList& actions) {
  TMemoryStream out;
  TBitsEngine writer(out);
  // Writing does not change the list; the writer just is not const.
  const_cast<TSWFActionList&>(actions).WriteToStream(writer);
  return decodeBytes(out.Data());
}

// The movie's frame script.
inline Listing decode(TFlashMovie& movie) { return decode(*movie.FrameActions().ActionList); }

inline Listing concat(std::initializer_list<Listing> parts) {
  Listing all;
  for (const Listing& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
