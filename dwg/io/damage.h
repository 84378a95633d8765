// The damage signal: every reader marks the drawing being read as damaged when a
// record cannot be decoded or copied faithfully (the public drawingDamaged and
// damageReason of dwg/library.h report it).
#pragma once

#include <cstdint>

namespace dwg {

// Marks the drawing being read as damaged (first reason wins until clearDamage).
void reportDamage(const char* what, int32_t offset);
void clearDamage();

}  // namespace dwg
