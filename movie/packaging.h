// Output packaging: after the movie has been saved, the output is left as an
// SWF file, turned into a self-running projector or given an HTML page; then
// the temporary picture files the elements left beside the output go.
#pragma once

#include <functional>
#include <string>

// Writes a result file so that it appears only when complete: write gets a
// temporary name beside path and fills it; then the file is renamed to path.
// When write throws or the rename fails, nothing is left and an EStreamError
// naming path propagates.
void writeWholeFile(const std::string& path, const std::function<void(const std::string&)>& write);

// Projector file, all integers little-endian:
//
//   +---------------------+--------------------+------------+----------+
//   | player bytes (P)    | SWF bytes (S)      | FA123456   | S        |
//   +---------------------+--------------------+------------+----------+
//   0                     P                    P+S          P+S+4
//
// Errors (a missing player, an unreadable movie, a file that cannot be
// created) propagate as EStreamError; no part of exeFile is left then.
bool buildProjector(const std::string& swfFile, const std::string& exeFile,
                    const std::string& playerFile);

// Fills the page template: "__TITLE__" -> "titel", "__FILENAME__" -> the
// movie's file name without directory, "__WIDTH__" / "__HEIGHT__" -> the
// settings' boardWidth / boardHeight as stored. Bytes in, bytes out apart from
// the replacements. Every failure gives false and leaves no page.
bool buildHtmlPage(const std::string& swfFile, const std::string& htmlFile,
                   const std::string& templateFile);

// The replacement step on its own (each placeholder everywhere, in the order
// above); the values are HTML-escaped, so a name with quotes, "<" or "&" stays
// one name.
std::string fillHtmlTemplate(std::string text, const std::string& fileName,
                             const std::string& width, const std::string& height);

// The packaging step by the settings' Format ("EXE", "HTML", anything else
// leaves the SWF alone). programDir holds "SAFlashPlayer.exe",
// "HTML-Template.html" and the folder "ruffle" and ends with a separator. A
// page once written gets Ruffle's files beside it (copyRuffle). For "EXE" the SWF is deleted
// once the projector is built; a failing projector propagates and keeps it.
void packageMovie(const std::string& swfFile, const std::string& format,
                  const std::string& programDir);

// Copies the folder fromDir (Ruffle's self-hosted files, with ruffle.js) to
// toDir, so that the page beside it plays without a network. Nothing happens
// when something named toDir exists already. Without ruffle.js in fromDir,
// or when the copy fails (logged), the report gets a note, nothing is left
// at toDir, and the result is false.
bool copyRuffle(const std::string& fromDir, const std::string& toDir);

// Removes the directory "vaz_img_vaz" (with all its content) and the file
// "ausgabe.bmp" from the directory of swfFile. Failures are ignored.
void removeTemporaryFiles(const std::string& swfFile);
