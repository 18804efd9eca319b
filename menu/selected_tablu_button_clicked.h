#pragma once
// One button of the older table list: a fixed seat count and entry fee.

#include "platform/engine/component.h"

/// At its first frame makes its button start this table (and nothing else).
class SelectedTabluButtonClicked : public engine::Component {
public:
    /// Seats of the table (2 or 4).
    int tableNumber = 2;
    /// Entry fee in coins.
    int fee = 0;

    void Start() override;
    /// Too few coins shows the coins dialog. Otherwise a friend's challenge is sent, a local
    /// match starts once, or matchmaking starts for this table.
    void startGame();
};
