// Recognising an MPEG audio frame header (layers I, II and III of MPEG-1, MPEG-2 and MPEG-2.5)
// and describing the stream in the MP3 wave format.
#pragma once

#include "platform/sound/WaveOut.h"

// Fills format from the four header bytes in stream order; FALSE when they are not a frame
// header. A free-format header (frame length 0) passes only with acceptEmptyBlock.
BOOL ReadMpegFrameHeader(const BYTE header[4], BOOL acceptEmptyBlock, MPEGLAYER3WAVEFORMAT* format);
