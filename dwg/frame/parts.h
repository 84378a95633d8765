// The frame (dwg/frame/): start-up and shutdown, the handle table and the
// drawings' records, opening, creating, finishing and closing drawings, the
// operation tables and the public operations. It stands on top: it includes the
// parts, and no part includes it.
//
// The parts of the library as the frame sees them: every operation of the
// operation list is carried out by a function of the same name in dwg::format that
// takes the drawing's record instead of its handle (drawing/part_operations.h).
// The frame carries out closeDrawing and finishDrawing itself.
#pragma once

#include <cstdint>

#include "blocks/blocks.h"
#include "drawing/drawing_record.h"
#include "entities/entities.h"
#include "entities/parallel_blocks.h"
#include "entities/parallel_entities.h"
#include "header/header.h"
#include "tables/tables.h"
#include "writer/writer_frame.h"
