#include "builder/object.h"

#include "builder/movie.h"

void TFlashObject::SetOwner(TFlashMovie* owner) {
  Owner = owner;
  ChangeOwner();
}

void TFlashIDObject::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashIDObject*>(&source);
  if (!s) return;
  if (!Owner && s->Owner) SetOwner(s->Owner);
  SetCharacterId(s->GetCharacterId());
}

int32_t TFlashVisualObject::MultCoord() const {
  if (IgnoreMovieUnits || !Owner) return 1;
  return Owner->CoordMultiplier;
}

void TFlashVisualObject::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  if (auto* s = dynamic_cast<const TFlashVisualObject*>(&source)) IgnoreMovieUnits = s->IgnoreMovieUnits;
}
