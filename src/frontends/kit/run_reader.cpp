/*
 * Runs the program with a viewer built first, so the viewer outlives it, and takes the exit code
 * from the ProgramTerminated it throws.
 */
#include "frontends/kit/run_reader.h"

#include "data/shipped_data.h"
#include "frame/program.h"
#include "viewer/viewer.h"

namespace kvt8::kit {

int RunReader(platform::Pc& pc, music::MusicPlayer& card) {
  const data::ProgramData& data = data::Shipped();
  viewer::Viewer viewer(pc, data);
  frame::Program program(pc, data, card, &viewer);
  try {
    program.Run();
  } catch (const platform::ProgramTerminated& end) {
    return end.exit_code;
  }
}

}  // namespace kvt8::kit
