// The tool under the command line of genisoimage / mkisofs, for the authoring
// front-ends that have it written into them: `videodvd mkisofs ARGS...`, or the
// tool run through a link named mkisofs or genisoimage.
#pragma once

#include <string>
#include <vector>

namespace videodvd_tool {

// True when `program` (argv[0]) names the tool as mkisofs or genisoimage:
// "/usr/local/bin/mkisofs" => true, "genisoimage.exe" => true, "videodvd" => false.
bool CalledAsMkisofs(const std::string& program);
// The name under which `program` calls the tool: "mkisofs", "genisoimage", or "" for another.
std::string MkisofsName(const std::string& program);

// Runs the arguments after the program's name as genisoimage reads them:
//   -help -version             the options below, or the version line ("mkisofs 2.01 (videodvd
//                              X.Y.Z, compatible front)", genisoimage's when `name` is genisoimage);
//                              0, nothing else done, wherever they stand
//   -dvd-video -udf            accepted; the image is always DVD-Video, UDF with an ISO 9660 bridge
//   -V LABEL  -o FILE          the label, and the image file (standard output without -o); a FILE
//                              inside FOLDER is left out of the image, as by `videodvd image`
//   -A -sysid -publisher -preparer -volset ID, -volset-size N, -volset-seqno N
//                              recorded in the ISO 9660 and Joliet volume descriptors ("" for none)
//   -f                         symbolic links followed also out of FOLDER, as --follow-links
//   -print-size                the image's size in sectors, a bare number on stdout; nothing written
//   -quiet  -v                 no progress and no totals; notes on what is accepted and ignored
//   -J -r -R -input-charset -iso-level -sort -gui -l -D ...
//                              accepted and ignored (kIgnored in MkisofsCommand.cpp says why)
//   PATHSPEC...                one folder that holds VIDEO_TS is laid out as by `videodvd image`;
//   -graft-points              with these, or several pathspecs, the tree is assembled from them
//   -path-list FILE            (Graft.h): "VIDEO_TS=/tmp/x/VIDEO_TS", "VIDEO_TS/VIDEO_TS.IFO=/elsewhere/f",
//   -x PATH  -m GLOB           the path list's lines after the command line's, -x / -exclude-path,
//   -exclude-list FILE         -m / -exclude and the globs of -exclude-list left out; a pathspec that
//                              places what a DVD-Video disc cannot hold there is refused (status 2)
// Any other option is refused, named, with the reason. Unless -quiet, stderr
// also gets genisoimage's totals ("Total extents scheduled to be written = N"
// for -print-size, "N extents written (M MB)" after an image). Progress goes to
// stderr in genisoimage's form, " 12.34% done, estimate finish Wed Dec 23
// 21:40:00 2026", with a decimal point whatever the locale. Exit status as the
// tool's: 0 on success.
int RunMkisofs(const std::vector<std::string>& args, const std::string& name = "mkisofs");

}  // namespace videodvd_tool
