// AdPlug's registry of players (adplug.cpp) is left out of the page: the reader plays
// its one D00 module with Cd00Player directly and never asks the registry for a
// player, but the registry's static table names every player's factory, which would
// link all of AdPlug's fifty-odd players into the page's download. The base player
// still reads the registry's database pointer: here it is what it is natively while no
// database is set, none.
#include <adplug/adplug.h>

CAdPlugDatabase* CAdPlug::database = nullptr;
