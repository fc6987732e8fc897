// The tree of an image made of genisoimage's pathspecs, as the authoring
// front-ends hand them over: a temporary VIDEO_TS of symbolic links, files
// grafted one by one ("VIDEO_TS/VIDEO_TS.IFO=/elsewhere/file"), lists of them
// in a file (-path-list), and what to leave out (-x, -m, -exclude-list).
// Folders and files are loaded with the data-disc library, so that every node
// keeps what its load saw of its file and the image copies that very file.
#pragma once

#include <string>
#include <vector>

#include "quarn/burner/IDataFile.h"
#include "quarn/burner/ReferenceCounted.h"

namespace videodvd_tool {

struct GraftSources {
  // With -graft-points "A/B=/real/path" places /real/path at /A/B; "A/B/=/real/file"
  // at /A/B/file; "\=" is an '=' and "\\" a '\'. A pathspec without '=' (or any
  // without -graft-points) puts a folder's contents at the root, a file at the root.
  bool graftPoints = false;
  std::vector<std::string> pathspecs;     // in order: the command line's, then the -path-list's
  std::vector<std::string> excludePaths;  // -x: the file or folder at this path on disk
  std::vector<std::string> excludeGlobs;  // -m, -exclude-list: a name or a path on disk matching it
};

// The lines of the list file at `path` (UTF-8; "-" reads standard input), each
// without its line end ("\n" or "\r\n"), empty lines skipped. False, with
// `why` set, when it cannot be read.
bool ReadListFile(const std::string& path, std::vector<std::string>* lines, std::string* why);

// True when `name` matches the shell wildcard `glob`: "*" any run of
// characters, "?" one, "[a-z]" / "[!a-z]" one of a set (or not), "\x" x itself.
// "*.bak" matches "VTS_01_0.IFO.bak", "VTS_0?_1.VOB" matches "VTS_01_1.VOB".
bool GlobMatches(const std::string& glob, const std::string& name);

struct GraftedTree {
  quarn::Ref<quarn::burner::IDataFile> root;  // null when refused
  std::string problem;                        // why, naming the pathspec; "" when built
  std::vector<std::string> leftOut;           // tree paths left out as the output file
};

// Assembles the tree of `sources`: each folder loaded as the library loads one
// (links out of it followed only when `followLinksOut`), each file as one
// node, the output file at `output` (when not "") left out of every folder.
// Refused, naming the pathspec and why, when a source cannot be read, when
// two pathspecs place something at the same place (folders that only lead
// to grafts are shared, as genisoimage creates them), or when a pathspec
// places what a DVD-Video disc cannot hold there: a file of VIDEO_TS outside
// /VIDEO_TS, a folder in VIDEO_TS, a file named VIDEO_TS at the root, names
// that players look for in upper case in another case.
GraftedTree BuildGraftedTree(const GraftSources& sources, bool followLinksOut, const std::string& output);

}  // namespace videodvd_tool
