// Freeing the run's largest structures (the timeline with its movie) object
// by object costs a good part of what building them did, and a program that
// ends right after its run gains nothing from it: there, the end of the
// process takes the memory back. Tests and other callers free as usual.
#pragma once

#include <memory>

// On in the converter's own main(); off by default.
void setReleaseAtExit(bool on);
bool releaseAtExit();

// Keeps the object reachable until the process ends (so no leak checker
// counts it) instead of destroying it. Only when releaseAtExit() is on.
void keepUntilExit(const void* object);

// Frees the object now, or leaves it to the end of the process.
template <class T>
void release(std::unique_ptr<T> object) {
  if (object && releaseAtExit()) keepUntilExit(object.release());
}
