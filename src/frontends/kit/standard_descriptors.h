// Standard input, output and error open whatever the caller left them: each of the
// three that is closed is opened onto /dev/null. Otherwise the first files the
// reader opens itself (the terminal, the signal pipe) would take those numbers, and
// whatever acts on "standard error" (a library's message, a redirection) would act
// on them instead.
//
// Call first thing in main, on the main thread, before anything opens a file.
#pragma once

namespace kvt8::kit {

void OpenClosedStandardDescriptors();

}  // namespace kvt8::kit
