// Names the suite's folders as its programs do, for programs that are not
// one of the suite's own: tests, benchmarks and tools call it first thing in
// main (the tests' main is tests/test_main.cpp).
#pragma once

namespace suite {

void NameFoldersForTests();

}  // namespace suite
