#pragma once

// The source tree's folder, where the tests find their fixtures and the sample data. Only
// QorTestSourceDir.cpp is told where the tree is checked out: every other test file's
// object is then the same in any checkout, and a second checkout's build takes them from
// the compiler cache instead of building all of them again.
const char* QorTestSourceDir();
// The source folder followed by pRelative ("/data", "/tests/fixtures/gui"); the text lives
// as long as the program.
const char* QorTestSourcePath(const char* pRelative);
