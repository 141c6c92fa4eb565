// kvt8-web: the reader on a web page. The articles wait in the page's file system
// at /magazine; the screen and keys are the page's (web_host.h), and the song plays
// on the page's audio thread (model/song_card.h, web_song_link.h). When the reader
// has ended, the page shows the credits as DOS leaves them and offers to start again.
#include <unistd.h>

#include "data/shipped_data.h"
#include "frontends/kit/run_reader.h"
#include "frontends/web/model/held_song.h"
#include "frontends/web/model/menu_colours.h"
#include "frontends/web/model/song_card.h"
#include "frontends/web/model/viewer_header.h"
#include "frontends/web/web_host.h"
#include "frontends/web/web_song_link.h"
#include "platform/pc.h"

int main() {
  // Where the page puts the articles before the program starts. Without it every
  // article shows as missing, as the reader does anywhere else.
  (void)::chdir("/magazine");
  const kvt8::data::ProgramData& data = kvt8::data::Shipped();
  kvt8::web::WebHost host(kvt8::web::MenuHighlightAttributes(data.menu_tree),
                          kvt8::web::ViewerHeader::FromData(data), data.menu_tree);
  kvt8::platform::Pc pc(host);
  kvt8::web::WebSongLink link;
  kvt8::web::SongCard card(pc, link);
  link.ReportTo(card);
  // Until the page's first key press or click nobody can hear it: the song waits.
  kvt8::web::HeldSong song(card, pc);
  link.OnFirstHeard([&song] { song.Release(); });
  const int exit_status = kvt8::kit::RunReader(pc, song);
  host.Finish(exit_status);
  return exit_status;
}
