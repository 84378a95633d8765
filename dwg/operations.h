// The one list of the library's operations. Each reader and writer operation is a
// slot of ReaderOps or WriterOps, in the order of this list, and a public free
// function of the same name that finds the drawing of its handle and calls the
// slot of the drawing's table. X(name, Kind): the Kind names the signature:
//   Handle  int16_t (DrawingHandle h)
//   At      int16_t (DrawingHandle h, int16_t index)   read the entry at an index
//   Flag    int16_t (DrawingHandle h, int16_t flag)
//   Long    int16_t (DrawingHandle h, int32_t value)
#pragma once

#define DWG_READER_OPERATIONS(X) \
  X(rewindEntities, Handle)      \
  X(rewindLayers, Handle)        \
  X(rewindLtypes, Handle)        \
  X(rewindBlocks, Handle)        \
  X(seekBlockEntities, Handle)   \
  X(rewindDimstyles, Handle)     \
  X(rewindAppids, Handle)        \
  X(rewindStyles, Handle)        \
  X(rewindUcss, Handle)          \
  X(rewindViews, Handle)         \
  X(rewindVports, Handle)        \
  X(rewindVxs, Handle)           \
  X(readEntity, Handle)          \
  X(readHeader, Handle)          \
  X(readLayer, Handle)           \
  X(readLtype, Handle)           \
  X(readBlock, Handle)           \
  X(readDimstyle, Handle)        \
  X(readAppid, Handle)           \
  X(readStyle, Handle)           \
  X(readUcs, Handle)             \
  X(readView, Handle)            \
  X(readVport, Handle)           \
  X(readVx, Handle)              \
  X(readLayerAt, At)             \
  X(readLtypeAt, At)             \
  X(readBlockAt, At)             \
  X(readDimstyleAt, At)          \
  X(readAppidAt, At)             \
  X(readStyleAt, At)             \
  X(readUcsAt, At)               \
  X(readViewAt, At)              \
  X(readVportAt, At)             \
  X(readVxAt, At)                \
  X(closeDrawing, Handle)

#define DWG_WRITER_OPERATIONS(X)   \
  X(writeEntity, Handle)           \
  X(writeHeader, Flag)             \
  X(writeLayer, Handle)            \
  X(writeLtype, Handle)            \
  X(writeBlock, Handle)            \
  X(writeDimstyle, Handle)         \
  X(writeAppid, Handle)            \
  X(writeStyle, Handle)            \
  X(writeUcs, Handle)              \
  X(writeView, Handle)             \
  X(writeVport, Handle)            \
  X(writeVx, Handle)               \
  X(beginEntities, Handle)         \
  X(beginLayers, Long)             \
  X(beginLtypes, Long)             \
  X(beginDimstyles, Long)          \
  X(beginAppids, Long)             \
  X(beginStyles, Long)             \
  X(beginUcss, Long)               \
  X(beginViews, Long)              \
  X(beginVports, Long)             \
  X(beginBlocks, Handle)           \
  X(beginBlockDefinitions, Handle) \
  X(beginVxs, Handle)              \
  X(finishDrawing, Handle)         \
  X(beginBlockDefinition, Long)    \
  X(writePlaceholderBlock, Long)

// The parameters after the handle, and the arguments that pass them on, per Kind.
#define DWG_OPERATION_PARAMS_Handle
#define DWG_OPERATION_PARAMS_At , int16_t index
#define DWG_OPERATION_PARAMS_Flag , int16_t flag
#define DWG_OPERATION_PARAMS_Long , int32_t value
#define DWG_OPERATION_ARGS_Handle
#define DWG_OPERATION_ARGS_At , index
#define DWG_OPERATION_ARGS_Flag , flag
#define DWG_OPERATION_ARGS_Long , value
