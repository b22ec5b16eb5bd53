// For tests that make elements straight into a movie, without a document:
// what a conversion run starts from, and elements with their properties.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "behaviours/behaviour.h"
#include "builder/movie.h"
#include "common/log.h"
#include "common/report.h"
#include "common/settings.h"
#include "elements/element.h"

using TProperties = std::vector<std::pair<std::string, std::string>>;

// Depths and behaviour numbers from the start, an empty run log, report and settings.
inline void resetElementRun() {
  TSwfElement::resetDepthCounter();
  TBehaviour::resetCounter();
  TWarnErrorLog::getInstance().clear();
  TConversionReport::getInstance().clear();
  TNonParsedInfo::getInstance().clear();
}

// An element of class T on a slide, with its properties set in order (a
// later one overrides an earlier one of the same key); not made yet.
template <class T>
std::unique_ptr<T> newElement(const std::string& slide, const std::string& name, const TProperties& properties = {}) {
  auto e = std::make_unique<T>();
  e->setProperty("slide", slide);
  e->setProperty("name", name);
  for (const auto& [k, v] : properties) e->setProperty(k, v);
  return e;
}

// The same with more properties after the first ones.
inline TProperties withProperties(TProperties first, const TProperties& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// The objects of a kind in a movie's ObjectList, in order.
template <class T>
std::vector<T*> objectsOf(const TFlashMovie& movie) {
  std::vector<T*> found;
  for (const auto& o : movie.ObjectList()) {
    if (auto* t = dynamic_cast<T*>(o.get())) found.push_back(t);
  }
  return found;
}

// A clean run and an 800 x 600 movie in pixels.
class TElementTest : public ::testing::Test {
 protected:
  void SetUp() override { resetElementRun(); }
  void TearDown() override { TNonParsedInfo::getInstance().clear(); }

  TFlashMovie movie_{0, 0, 800, 600, 12, true};
};
