// The volume label as a person gives it and as the image's readers will show it.
#pragma once

#include <string>

namespace quarn::burner {
class IDataDisc;
}

namespace videodvd_tool {

// `text` (UTF-8) with its letters in upper case: those of ASCII, Latin-1,
// Latin Extended-A, modern Greek and Cyrillic that have one upper-case form
// each; everything else (ß, symbols, other scripts, invalid UTF-8) as it is. The same on
// every system and in every locale, so that a folder gives the same label
// everywhere. "été" => "ÉTÉ", "фильм" => "ФИЛЬМ", "ß" => "ß", "日本" => "日本".
std::string UpperCase(const std::string& text);

// The label as the last image of `disc` records it, for the tool's last line:
// the text alone when every identifier holds it alike, else each text with the
// file systems that record it, quoted: "PAL_MENU" in ISO 9660, "PAL-MENU" in Joliet and UDF.
std::string WrittenLabel(quarn::burner::IDataDisc* disc);

// Prints a warning line on stderr for each note of the last image of `disc`
// (IDataDisc::GetImageNotes): what its readers will show otherwise than given.
void ReportImageNotes(quarn::burner::IDataDisc* disc);

}  // namespace videodvd_tool
