// The three standard streams as the tool finds them when it starts.
#pragma once

namespace videodvd_tool {

// Opens each of standard input, output and error that the caller left closed on
// the null device, before the tool opens any file of its own. A closed stream's
// number would otherwise go to the next file opened (an image's temporary, a
// source being read), and what the tool writes to that stream (progress, its
// messages) would land in that file. True when all three are open after it;
// false when one cannot be opened, and the tool must not run then.
bool OpenClosedStandardStreams();

}  // namespace videodvd_tool
