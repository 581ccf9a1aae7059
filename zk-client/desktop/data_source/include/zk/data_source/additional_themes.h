// The named operation that reveals the additional supplied terrain themes: once the code the game
// data supplies was entered, the themes whose folder begins with '-' are listed until another
// folder is installed.
#pragma once

namespace zk::data_source {

struct DataSourceState;

// The user entered the additional themes code.
void note_additional_themes_code_entered(DataSourceState& state);

}  // namespace zk::data_source
