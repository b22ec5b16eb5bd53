// Pictures named by the presentation: finding the file on this machine,
// decoding it, and putting it into the movie through the working bitmap.
//
// Every converted picture passes through the working bitmap "ausgabe.bmp" in
// the presentation directory (the authoring tool and users look at it). The
// movie itself takes the picture from memory, from the very bytes written to
// that file: another conversion running in the same directory may overwrite
// the file at any moment.
#pragma once

#include <memory>
#include <string>

#include "builder/imageloader.h"

class TFlashImage;
class TFlashMovie;

// The file a picture path of the presentation names, or "" when there is none.
// A backslash is a directory separator. Tried in order: the path from the
// presentation directory (an absolute path as it stands); the path from the
// working directory; then, letter case ignored, the path inside the
// presentation directory's tree, and if that fails the shorter paths made
// by dropping leading directories (so a Windows path such as
// C:\Users\me\Show\img\a.png still finds img/a.png beside the presentation).
// The case-insensitive search never leaves the presentation directory.
std::string locateDocumentFile(const std::string& source);

// A decoded picture, or none and why.
struct TLoadedPicture {
  enum TProblem { lpNone, lpMissing, lpUnsupported, lpDamaged, lpEmpty };
  std::unique_ptr<TBitmap32> bitmap;  // null when there is no usable picture
  TProblem problem = lpNone;
  std::string detail;  // the decoder's message for lpDamaged
};
// Decodes the file with the image loader (GIF, JPEG, PNG). A missing file,
// an unknown extension, damaged data or an empty picture give no bitmap.
TLoadedPicture loadPicture(const std::string& path);
// "<what> nicht gefunden: <path>", "... nicht lesbar: <path> (why)", ...
std::string describePictureProblem(const TLoadedPicture& loaded, const std::string& what,
                                   const std::string& path);

// Writes picture (an empty bitmap when null) as the working bitmap
// "ausgabe.bmp"; for a picture also to copyPath when that is not empty; then
// adds an image made from the same bytes to the movie and returns it (null
// without a picture). The movie never reads the file back. A working bitmap
// that cannot be written throws "Arbeitsbild nicht verwendbar: <path> (why)"
// and adds nothing; a copy that cannot be written is only logged under source.
// The picture is let go as soon as its bytes are made: a large one is not
// held twice.
TFlashImage* addWorkingPicture(TFlashMovie& movie, std::unique_ptr<TBitmap32> picture, const std::string& copyPath,
                               const std::string& source);

// Counts the image in the conversion report: shared with an earlier one,
// stored as JPEG data, or lossless.
void reportPictureStored(const TFlashImage& image);
