#pragma once

namespace halvex::test {

// Lets the logging worker finish opening before the program ends: a test that ends within
// milliseconds of its first log line would otherwise leave the opening suspended, and the leak
// check at exit reports it.
void settleLogging();

}  // namespace halvex::test
