#pragma once
#include <QString>

// Every test process gets its own temporary HOME and XDG folders (set up in
// test_main before anything reads them), so settings, registry store and lock
// files of one test never leak into another.
namespace TestEnv {
QString tempRoot();                 // the per-process temporary folder
QString makeDir(const QString& relative);  // creates tempRoot()/relative, returns it with a trailing '/'
QString sourceDir();                // the project source tree, with trailing '/'
QString binaryDir();                // the build tree, with trailing '/'
}
