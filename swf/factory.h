// Tag objects by tag code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "swf/object.h"

// A new object of the class for a tag code, or null for a code without a class.
std::unique_ptr<TSWFObject> GenerateSWFObject(uint16_t code);
// As GenerateSWFObject, but a code without a class gives a raw tag that keeps
// its body (used inside sprites, where every tag needs an object).
std::unique_ptr<TSWFObject> GenerateSWFObjectOrRaw(uint16_t code);
// Hands the movie's version and the parse-actions choice to the tags whose
// reading depends on them (scripts, buttons, PlaceObject2, sprites, fonts).
void ConfigureSWFObject(TSWFObject& tag, uint8_t swfVersion, bool parseActions);
// A deep copy through a new object of the same class and Assign.
std::unique_ptr<TSWFObject> CloneSWFObject(const TSWFObject& source);
// The field holding the character id a tag defines (shape, bitmap, button,
// font, text, sound, sprite, morph shape, video stream), or null.
uint16_t* DefinedIDField(TSWFObject& tag);
// "DefineShape", "PlaceObject2", ...; "Unknown" for other codes.
std::string TagName(uint16_t code);
