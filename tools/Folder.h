// The folders people give: the VIDEO_TS folder itself instead of the one that
// holds it, and copies whose names lost their upper case on the way (a FAT
// stick, an archive tool, a camera). DVD-Video players and reading libraries
// look for the upper-case names only, so such a copy is named in the refusal
// with the renames to make, or written under the upper-case names on request.
#pragma once

#include <string>
#include <vector>

#include "quarn/burner/IVideoDVD.h"

namespace videodvd_tool {

// `upper` is a file name that VIDEO_TS holds on a DVD-Video disc:
// "VIDEO_TS.IFO" => true, "VTS_01_1.VOB" => true, "VTS_1_1.VOB" => false, "vts_01_1.vob" => false.
bool IsDvdVideoFileName(const std::string& upper);

// ASCII letters upper-cased: "vts_01_1.vob" => "VTS_01_1.VOB".
std::string AsciiUpper(const std::string& text);

// The folder to lay out for the FOLDER a person gave: its parent when FOLDER is
// the VIDEO_TS folder itself (named so in any case, and holding no VIDEO_TS of
// its own), with `note` saying so; else FOLDER, `note` empty.
//   "/dvd/VIDEO_TS" => "/dvd"      "VIDEO_TS/" => "."      "/dvd" => "/dvd"
//   "." (or "..", "./") when that is VIDEO_TS => ".." (or "../..", "..")
std::string FolderToLayOut(const std::string& folder, std::string* note);

struct Rename {
  std::string from;  // paths as given, under FOLDER
  std::string to;
};

// The renames that give `folder`'s VIDEO_TS folder and its DVD-Video files
// their upper-case names, in an order that can be run one after the other
// (the folder first); empty when every name is as required. The names are
// those of `tree`, the tree the library loaded from `folder` (the result tree
// of its build, kept also when the layout refused it); none when it is null.
std::vector<Rename> CaseRenames(const std::string& folder, quarn::burner::IDataFile* tree);

// The refusal's sentence: the renames (paths under `folder`), and --uppercase.
std::string DescribeRenames(const std::string& folder, const std::vector<Rename>& renames);
// "mv FROM TO", each a word of a POSIX shell (ShellWord).
std::string RenameCommand(const Rename& rename);

// Gives the VIDEO_TS folder of the loaded tree `root` and its DVD-Video files
// the upper-case names of CaseRenames (the source files keep their names), so
// that the tree is laid out under them.
void UseUpperCaseNames(quarn::burner::IDataFile* root);

// A file that does not belong on a DVD-Video disc, whatever case its name has:
// "Thumbs.db", ".DS_Store", "desktop.ini", "*.bak", "*.iso", "dvdauthor.xml".
// A DVD-Video file name is never one: "VTS_01_1.VOB" => false.
bool IsJunkFileName(const std::string& name);

// The tree paths of the junk files (IsJunkFileName) in the loaded tree `root`,
// in the tree's order ("/AUDIO_TS/Thumbs.db", "/VIDEO_TS/dvdauthor.xml");
// with `remove`, those files are also taken out of the tree.
std::vector<std::string> JunkFiles(quarn::burner::IDataFile* root, bool remove);

}  // namespace videodvd_tool
