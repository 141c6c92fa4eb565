// AdPlug's headers, which are not written for this project's warning set: they are
// included here, once, with those warnings off.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
#include <adplug/d00.h>
#include <adplug/emuopl.h>
#include <adplug/fprovide.h>
#include <adplug/kemuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/opl.h>
#include <adplug/temuopl.h>
#include <adplug/wemuopl.h>
#include <libbinio/binstr.h>
#pragma GCC diagnostic pop
