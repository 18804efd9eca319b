#pragma once
// The match log lives with the game state, so that profile writes can be logged too; the board
// and match code include it from here.

#include "core/match_transcript.h"
