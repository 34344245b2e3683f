/*
 * Holds the texts of the game by id, from a localized file when one is loaded and from a built-in
 * English table otherwise. Load reads the whole file into memory and passes it to Parse, which
 * splits the UTF-16 text into lines, cuts out the translation column and gives it to AddEntry. An
 * entry's position in m_apEntries is its id, so the order of the lines in the file matters and
 * each line read after the header must add exactly one entry. GetString chooses between the two
 * sources through m_bLoaded and the number of entries.
 */
#include "cstringmanager.h"

#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstring.h"

cStringManager* g_pStrings = nullptr;

namespace
{
struct sBuiltInText
{
    // The id is stored with each text and not implied by the row: "Start" has id 2 but stands
    // after id 4. Looking a text up by row number would return the wrong one.
    int32_t m_iId;
    int32_t m_iExtra;
    const char* m_pText;
};

// The English texts of every id, in their stored order, closed by "The end".
const sBuiltInText k_aBUILT_IN_TEXTS[] = {
    {0, 0, ""},
    {1, 0, "Quorvel"},
    {3, 0, "Back"},
    {4, 0, "OK"},
    {2, 0, "Start"},
    {5, 0, "Arcade"},
    {6, 0, "Adventure"},
    {7, 0, "Battle"},
    {8, 0, "Online"},
    {9, 0, "Options"},
    {10, 0, "Credits"},
    {11, 0, "Exit Game"},
    {12, 0, "Continue"},
    {13, 0, "Quorvel\n\nGame design\nThe Quorvel team\n\nProgramming\nThe Quorvel team\n\nLevels and sample data\nThe Quorvel team"},
    {14, 0, "Additional work\n\nTesting\nThe Quorvel test machines\n\nTools\nThe sample data builder"},
    {15, 0, "Special thanks\n\nSDL, Mesa, FreeType, libvorbis,\nthe DejaVu fonts and GoogleTest"},
    {16, 0, "New profile"},
    {17, 0, "Load profile"},
    {18, 0, "Delete profile"},
    {19, 0, "System"},
    {20, 0, "Controls"},
    {21, 0, "Enter name :"},
    {22, 0, "Select country :"},
    {23, 0, "Select difficulty :"},
    {24, 0,
     "The maximum number of profiles has been reached.\n"
     "Please first Delete some profiles before creating a new one."},
    {25, 0, " Player 1\n Player 2\n Player 3\n Player 4"},
    {26, 0, "Player"},
    {27, 0, "Accelerate"},
    {28, 0, "Brake / Reverse"},
    {29, 0, "Turn Left"},
    {30, 0, "Turn Right"},
    {31, 0, "Select previous Bonus"},
    {32, 0, "Select next Bonus"},
    {33, 0, "Launch Selected Bonus"},
    {34, 0, "Back to last Checkpoint"},
    {35, 0, "Change View"},
    {36, 0, "Press a key"},
    {37, 0, "Reset to defaults"},
    {38, 0, "Controller: "},
    {39, 0, "Keyboard"},
    {40, 0, "Full Screen"},
    {41, 0, "Enable Shadows"},
    {42, 0, "Shadow Quality :"},
    {43, 0, "Low\nDefault\nBest"},
    {44, 0, "Shadows"},
    {45, 0, "Textures"},
    {46, 0, "Enable water effect"},
    {47, 0, "Enable Sound"},
    {48, 0, "Sound :"},
    {49, 0, "Sound 3D:"},
    {50, 0, "Music Volume :"},
    {51, 0, "Select Size:"},
    {52, 0, "Select Refresh Rate :"},
    {53, 0, "Enable Auto Respawn :"},
    {54, 0, "Enable Pick up Bonus :"},
    {55, 0, "Enable Replay"},
    {56, 0, "System"},
    {57, 0, "Changed settings requires restarting the game."},
    {58, 0, "French Team Play"},
    {59, 0, "English Party"},
    {60, 0, "German Racers"},
    {61, 0, "US Mix"},
    {62, 0, "You have not unlocked the 'French Team Play' Battle yet. Locate the battle flag hidden in a challenge to unlock it."},
    {63, 0, "You have not unlocked the 'English Party' Battle yet. Locate the battle flag hidden in one challenge to unlock it."},
    {64, 0, "You have not unlocked the 'German Racers' Battle yet. Locate the battle flag hidden in one challenge to unlock it."},
    {65, 0, "You have not unlocked the 'US Mix' Battle yet. Locate the battle flag hidden in one challenge to unlock it."},
    {66, 0, "Server Arcade"},
    {67, 0, "Server Battle"},
    {68, 0, "Client LAN"},
    {69, 0, "Client Internet"},
    {70, 0, "Waiting for Network"},
    {71, 0, "Type IP Adress :"},
    {72, 0, "Client Error"},
    {73, 0, "An error occured during connexion.\nNo server may be running on the local network or at the typed address,\na firewall may block the game (it uses port 3404),\nor another application may use the same ports."},
    {74, 0, "Server Error"},
    {75, 0, "Players"},
    {76, 0, "France\nGermany\nUnited Kingdom\nUnited States\nAntarctica"},
    {77, 0, "This challenge has not been unlocked yet. Go and unlock it with the Adventure mode."},
    {78, 0, "PRO"},
    {79, 0, "Amateur"},
    {80, 0, "Select a challenge"},
    {81, 0, "Black out"},
    {82, 0, "Pool"},
    {83, 0, "Table football"},
    {84, 0, "Bistro deathmatch"},
    {85, 0, "Day race"},
    {86, 0, "Cops"},
    {87, 0, "Duel"},
    {88, 0, "Free ride"},
    {89, 0, "Museum bowling"},
    {90, 0, "Weakest link"},
    {91, 0, "Jump"},
    {92, 0, "Golf"},
    {93, 0, "Mini golf race"},
    {94, 0, "Keep away"},
    {95, 0, "Arena race"},
    {96, 0, "Bobsleigh"},
    {97, 0, "Downhill"},
    {98, 0, "Big jump"},
    {99, 0, "Stairs special"},
    {100, 0, "Candy hunt"},
    {101, 0, "Croquet"},
    {102, 0, "Ballroom bowling"},
    {103, 0, "Clean the table"},
    {104, 0, "Ballroom race"},
    {105, 0, "Ballroom weakest"},
    {106, 0, "Rampart croquet"},
    {107, 0, "Rampart race"},
    {108, 0, "Escape"},
    {109, 0, "Against the clock"},
    {110, 0, "Rampart weakest"},
    {111, 0, "Toy shoot"},
    {112, 0, "Toy candy hunt"},
    {113, 0, "Slippery floor"},
    {114, 0, "Toy race"},
    {115, 0, "Toy clock"},
    {116, 0, "Roof bobsleigh"},
    {117, 0, "Roof downhill"},
    {118, 0, "Roof deathmatch"},
    {119, 0, "Spirit"},
    {120, 0, "Slippery roofs"},
    {121, 0, "Water escape"},
    {122, 0, "Ice race"},
    {123, 0, "Hockey"},
    {124, 0, "Ice bowling"},
    {125, 0, "Ice weakest link"},
    {126, 0, "Cold rush"},
    {127, 0, "Turn on your lights and race 3 laps through the dark bistro: the first across the line wins."},
    {128, 0, "Push your team's balls into the pockets: the first team to pot all its balls wins."},
    {129, 0, "Push the ball into the goal: the first team to score 2 goals wins."},
    {130, 0, "Each car has 3 lives and loses one when it leaves the area. The last one with lives left wins."},
    {131, 0, "Race 3 laps around the bistro: the first across the line wins."},
    {132, 0, "Ram the chased car to take its place; its clock runs while it stays chased. The first chased for 30 seconds in all wins."},
    {133, 0, "Two teams: the runners win if one drives 3 laps within 120 seconds, the chasers if they stop them."},
    {134, 0, "Pass every checkpoint in any order, then the finish: the fastest wins. There is no time limit."},
    {135, 0, "3 throws of 20 seconds: slide into the pins, each pin knocked down is a point. Most pins wins."},
    {136, 0, "At every lap the last car is eliminated: the last car left in the race wins."},
    {137, 0, "3 jumps of 20 seconds: land near the centre of the target, up to 100 points a jump. Most points wins."},
    {138, 0, "Push your team's ball into the hole: the fastest team wins."},
    {139, 0, "Race 3 laps around the mini golf: the first across the line wins."},
    {140, 0, "Dodge the thrown objects: one on your roof puts you out. Hold out for 60 seconds; whoever lasts longest wins."},
    {141, 0, "Race 3 laps around the arena: the first across the line wins."},
    {142, 0, "Drive through the gates to the finish within 120 seconds: most gates wins, then the fastest."},
    {143, 0, "Race down the stairs: the first at the bottom wins."},
    {144, 0, "2 jumps of 20 seconds: land near the centre of the target, up to 100 points a jump. Most points wins."},
    {145, 0, "Find the hidden treasures: each is a point for your team. Most points when the last is found wins."},
    {146, 0, "Drive into the candies to take them; hold them all at once to score. First team to 3 points, or most points after 60 seconds, wins."},
    {147, 0, "Push your team's ball into the hole: the fastest team wins."},
    {148, 0, "3 throws of 20 seconds: slide into the pins, each pin knocked down is a point. Most pins wins."},
    {149, 0, "Push everything off the table: each piece is a point for the last team to touch it. Most points wins."},
    {150, 0, "Race 3 laps around the ballroom: the first across the line wins."},
    {151, 0, "At every lap the last car is eliminated: the last car left in the race wins."},
    {152, 0, "Push your team's ball into the hole: the fastest team wins."},
    {153, 0, "Race 3 laps along the ramparts: the first across the line wins."},
    {154, 0, "The water is rising: climb out of the level before it catches you. The first one out wins."},
    {155, 0, "Pass every checkpoint in any order, then the finish: the fastest wins. There is no time limit."},
    {156, 0, "At every lap the last car is eliminated: the last car left in the race wins."},
    {157, 0, "Push the ball into the goal: the first team to score 5 goals wins."},
    {158, 0, "Drive into the candies to take them; hold them all at once to score. First team to 3 points, or most points after 60 seconds, wins."},
    {159, 0, "Drive down to the finish through the falling objects within 90 seconds: the fastest wins."},
    {160, 0, "Race 3 laps around the toy store: the first across the line wins."},
    {161, 0, "Pass every checkpoint in any order, then the finish: the fastest wins. There is no time limit."},
    {162, 0, "Drive through the gates to the finish within 60 seconds: most gates wins, then the fastest."},
    {163, 0, "Race down the roofs: the first at the bottom wins."},
    {164, 0, "Each car has 3 lives and loses one when it leaves the area. The last one with lives left wins."},
    {165, 0, "Find the hidden treasures: each is a point for your team. Most points when the last is found wins."},
    {166, 0, "Drive down to the finish through the falling objects within 90 seconds: the fastest wins."},
    {167, 0, "The water is rising: climb out of the level before it catches you. The first one out wins."},
    {168, 0, "Race 3 laps on the ice: the first across the line wins."},
    {169, 0, "Push the puck into the goal: the first team to score 5 goals wins."},
    {170, 0, "3 throws of 20 seconds: slide into the pins, each pin knocked down is a point. Most pins wins."},
    {171, 0, "At every lap the last car is eliminated: the last car left in the race wins."},
    {172, 0, "Drive through the gates to the finish within 60 seconds: most gates wins, then the fastest."},
    {173, 0, "Select your car"},
    {174, 0, "Waiting Room"},
    {175, 0, "Select a profile"},
    {176, 0, "Country"},
    {177, 0, "Delete profile"},
    {178, 0, "Slot"},
    {179, 0, "Save"},
    {180, 0, "NPC"},
    {181, 0, "Name"},
    {182, 0, "Team"},
    {183, 0, "Speed"},
    {184, 0, "Grip"},
    {185, 0, "Weight"},
    {186, 0, "Acceleration"},
    {187, 0, "Car Type"},
    {188, 0, " Light\n Heavy\n Sport"},
    {189, 0, "A.I. level :"},
    {190, 0, " Easy\n Medium\n Hard"},
    {191, 0, "** Cheat : All Bonuses available **"},
    {192, 0, "** Cheat : All Challenges available **"},
    {193, 0, "** Cheat : All Battles available **"},
    {194, 0, "** SUPER Cheat : Everything unlocked **"},
    {195, 0, "Medium"},
    {196, 0, "Hard"},
    {197, 0, "Resume game"},
    {198, 0, "Restart"},
    {199, 0, "Race mode"},
    {200, 0, "View Replay"},
    {201, 0, "Next Battle"},
    {202, 0, "1st"},
    {203, 0, "2nd"},
    {204, 0, "3rd"},
    {205, 0, "4th"},
    {206, 0, "5th"},
    {207, 0, "6th"},
    {208, 0, "7th"},
    {209, 0, "8th"},
    {210, 0, "SCORE"},
    {211, 0, "LIVES"},
    {212, 0, "BALLS"},
    {213, 0, "HEIGHT"},
    {214, 0, "GATES"},
    {215, 0, "LAP"},
    {216, 0, "TIME"},
    {217, 0, "BEST"},
    {218, 0, "TOTAL"},
    {219, 0, "ROUND"},
    {220, 0, "Bonus unlocked"},
    {221, 0, " unlocked"},
    {222, 0, "Rocket"},
    {223, 0, "Mortar"},
    {224, 0, "Oil"},
    {225, 0, "Shield"},
    {226, 0, "Boost"},
    {227, 0, "EMP"},
    {228, 0, "Low Power.\nRelease\nAccelerator button."},
    {229, 0, "Mine"},
    {230, 0, "Magnet"},
    {231, 0, "Jump"},
    {232, 0, "Repair"},
    {233, 0, "Turbo"},
    {234, 0, "...Lost ?"},
    {235, 0, "Congratulations.\nNew battle\nunlocked."},
    {236, 0, "You win!"},
    {237, 0, "You lose!"},
    {238, 0, "Draw"},
    {239, 0, "Waiting for Players..."},
    {240, 0, "Wrong checkpoint !"},
    {241, 0, "Wrong Way !"},
    {242, 0, "Final lap"},
    {243, 0, "Go!"},
    {244, 0, "Ready?"},
    {245, 0, "Press A to Start"},
    {246, 0, "Hit by a thrown object: you are out"},
    {247, 0, "Time out"},
    {248, 0, "New record!"},
    {249, 0, "Results"},
    {250, 0, "Ranking"},
    {251, 0, "Points"},
    {252, 0, "Champion"},
    {253, 0, "Resume"},
    {254, 0, "Restart"},
    {255, 0, "Quit race"},
    {256, 0, "Pause"},
    {257, 0, "Are you sure?"},
    {258, 0, "Quit to main menu?"},
    {259, 0, "Team ranking"},
    {260, 0, "Best lap"},
    {261, 0, "Total time"},
    {262, 0, "Fast Rocket Unlocked.\nLeaderboards and Achievements disabled"},
    {263, 0, "Golden Ride Unlocked."},
    {264, 0, "Voice Sounds Unlocked."},
    {265, 0, "Turbo Pack Unlocked.\nLeaderboards and Achievements disabled"},
    {266, 0, "Silver"},
    {267, 0, "Gold"},
    {268, 0, "Medal"},
    {269, 0, "Unlocked"},
    {270, 0, "Locked"},
    {271, 0, "Championship"},
    {272, 0, "Battle series"},
    {273, 0, "Next challenge"},
    {274, 0, "Loading ... please wait"},
    {275, 0, "Continue"},
    {276, 0, "Cheat code activated!"},
    {277, 0, "Fast rockets"},
    {278, 0, "Golden ride"},
    {279, 0, "Voice sounds"},
    {280, 0, "Turbo pack"},
    {281, 0, "Screenshot saved"},
    {282, 0, "Connection lost"},
    {283, 0, "Server full"},
    {284, 0, "Wrong version"},
    {285, 0, "Game already started"},
    {286, 0, "Host left the game"},
    {287, 0, "Kicked"},
    {288, 0, "Next"},
    {289, 0, "Previous"},
    {290, 0, "Page"},
    {291, 0, "Player Type"},
    {292, 0, "Team Color"},
    {293, 0, "Red"},
    {294, 0, "Start"},
    {295, 0, "Green"},
    {296, 0, "Yellow"},
    {297, 0, "Orange"},
    {298, 0, "Purple"},
    {299, 0, "White"},
    {300, 0, "Black"},
    {301, 0, "Use the arrows to choose, validate to confirm."},
    {302, 0, "Collect bonuses to attack your rivals."},
    {303, 0, "Hold brake to reverse."},
    {304, 0, "Press reset if your car is stuck."},
    {305, 0, "Switch cameras during the race."},
    {306, 0, "Win medals to unlock new challenges."},
    {307, 0, "Gold medals unlock new cars."},
    {308, 0, "Play with up to four friends on one screen."},
    {309, 0, "Play online against other drivers."},
    {310, 0, "Press Pause to open the race menu."},
    {311, 0, "Shield blocks one attack."},
    {312, 0, "Boost gives a burst of speed."},
    {313, 0, "Oil makes the cars behind you slide."},
    {314, 0, "Rockets fly straight ahead."},
    {315, 0, "Mortars fall on the leader."},
    {316, 0, "EMP stops nearby cars."},
    {317, 0, "Stay on the track to keep your speed."},
    {318, 0, "Pass every checkpoint in order."},
    {319, 0, "The last car of each round is eliminated."},
    {320, 0, "Score the most points before time runs out."},
    {321, 0, "Push the balls into the goals."},
    {322, 0, "Collect the candies and bring them home."},
    {323, 0, "Escape before the time runs out."},
    {324, 0, "Knock down every pin."},
    {325, 0, "Additional Maps"},
    {326, 0, "Esc"},
    {327, 0, "F1"},
    {328, 0, "F2"},
    {329, 0, "F3"},
    {330, 0, "F4"},
    {331, 0, "F5"},
    {332, 0, "F6"},
    {333, 0, "F7"},
    {334, 0, "F8"},
    {335, 0, "F9"},
    {336, 0, "F10"},
    {337, 0, "F11"},
    {338, 0, "F12"},
    {339, 0, "~"},
    {340, 0, "1"},
    {341, 0, "2"},
    {342, 0, "3"},
    {343, 0, "4"},
    {344, 0, "5"},
    {345, 0, "6"},
    {346, 0, "7"},
    {347, 0, "8"},
    {348, 0, "9"},
    {349, 0, "0"},
    {350, 0, "-"},
    {351, 0, "="},
    {352, 0, "Backspace"},
    {353, 0, "Tab"},
    {354, 0, "Q"},
    {355, 0, "W"},
    {356, 0, "E"},
    {357, 0, "R"},
    {358, 0, "T"},
    {359, 0, "Y"},
    {360, 0, "U"},
    {361, 0, "I"},
    {362, 0, "O"},
    {363, 0, "P"},
    {364, 0, "["},
    {365, 0, "]"},
    {366, 0, "Enter"},
    {367, 0, "Caps Lock"},
    {368, 0, "A"},
    {369, 0, "S"},
    {370, 0, "D"},
    {371, 0, "F"},
    {372, 0, "G"},
    {373, 0, "H"},
    {374, 0, "J"},
    {375, 0, "K"},
    {376, 0, "L"},
    {377, 0, ";"},
    {378, 0, "'"},
    {379, 0, "`"},
    {380, 0, "Left Shift"},
    {381, 0, "\\"},
    {382, 0, "Z"},
    {383, 0, "X"},
    {384, 0, "C"},
    {385, 0, "V"},
    {386, 0, "B"},
    {387, 0, "N"},
    {388, 0, "M"},
    {389, 0, ","},
    {390, 0, "."},
    {391, 0, "/"},
    {392, 0, "Right Shift"},
    {393, 0, "Left Ctrl"},
    {394, 0, "Left Windows"},
    {395, 0, "Left Alt"},
    {396, 0, "Space"},
    {397, 0, "Right Alt"},
    {398, 0, "Right Windows"},
    {399, 0, "Menu"},
    {400, 0, "Right Ctrl"},
    {401, 0, "Print Screen"},
    {402, 0, "Scroll Lock"},
    {403, 0, "Pause"},
    {404, 0, "Insert"},
    {405, 0, "Home"},
    {406, 0, "Page Up"},
    {407, 0, "Delete"},
    {408, 0, "End"},
    {409, 0, "Page Down"},
    {410, 0, "Up"},
    {411, 0, "Down"},
    {412, 0, "Left"},
    {413, 0, "Right"},
    {414, 0, "Num Lock"},
    {415, 0, "Num /"},
    {416, 0, "Num *"},
    {417, 0, "Num -"},
    {418, 0, "Num 7"},
    {419, 0, "Num 8"},
    {420, 0, "Num 9"},
    {421, 0, "Num +"},
    {422, 0, "Num 4"},
    {423, 0, "Num 5"},
    {424, 0, "Num 6"},
    {425, 0, "Num 1"},
    {426, 0, "Num 2"},
    {427, 0, "Num 3"},
    {428, 0, "Num Enter"},
    {429, 0, "Num 0"},
    {430, 0, "Num ."},
    {431, 0, "Profile not saved"},
    {432, 0, "Your profile could not be saved: the progress of this game will not be kept."},
    {433, 0, "Ok."},
    {434, 0, "F15"},
    {435, 0, "Kana"},
    {436, 0, "Abnt C1"},
    {437, 0, "Convert"},
    {438, 0, "Noconvert"},
    {439, 0, "Yen"},
    {440, 0, "Abnt C2"},
    {441, 0, "Num ="},
    {442, 0, "Prevtrack"},
    {443, 0, "At"},
    {444, 0, "Ok."},
    {445, 0, "Underline"},
    {446, 0, "Kanji"},
    {447, 0, "Stop"},
    {448, 0, "Ax"},
    {449, 0, "Multiplayer"},
    {450, 0, "You are the last online player, the game has been aborted."},
    {451, 0, "Mute"},
    {452, 0, "Calculator"},
    {453, 0, "Playpause"},
    {454, 0, "Mediastop"},
    {455, 0, "Volumedown"},
    {456, 0, "Volumeup"},
    {457, 0, "Webhome"},
    {458, 0, "Websearch"},
    {459, 0, "Webfavorites"},
    {460, 0, "Webrefresh"},
    {461, 0, "Webstop"},
    {462, 0, "Webforward"},
    {463, 0, "Webback"},
    {464, 0, "Mycomputer"},
    {465, 0, "Mail"},
    {466, 0, "Mediaselect"},
    {467, 0, "Power"},
    {468, 0, "Sleep"},
    {469, 0, "Wake"},
    {470, 0, "Left mouse button"},
    {471, 0, "Right mouse button"},
    {472, 0, "You are the last online team, the game has been aborted."},
    {473, 0, "Keyboard\nPad"},
    {474, 0, "D-pad Left"},
    {475, 0, "D-pad Right"},
    {476, 0, "D-pad Up"},
    {477, 0, "D-pad Down"},
    {478, 0, "View button"},
    {479, 0, "Menu button"},
    {480, 0, "A button"},
    {481, 0, "B button"},
    {482, 0, "X button"},
    {483, 0, "Y button"},
    {484, 0, "left bumper"},
    {485, 0, "right bumper"},
    {486, 0, "left trigger"},
    {487, 0, "right trigger"},
    {488, 0, "left stick"},
    {489, 0, "right stick"},
    {490, 0, "The update\n\nNetwork play and the waiting room\nThe Quorvel team"},
    {491, 0, "Published by\nNimbrost"},
    {492, 0, "Music and sound design\nSynthesised by the sample data builder"},
    {493, 0, "Language :"},
    {494, 0,
     "French\nEnglish\nGerman\nSpanish\nItalian\nJapanese\nKorean\nChinese\nPortuguese\nDutch"},
    {495, 0, "The end"},
};

constexpr uint16_t k_BYTE_ORDER_MARK = 0xFEFF;
constexpr uint16_t k_LINE_FEED = 0x000A;
constexpr uint16_t k_RETURN = 0x000D;
constexpr uint16_t k_TAB = 0x0009;
constexpr uint16_t k_QUOTE = 0x0022;
constexpr uint16_t k_APOSTROPHE = 0x0027;
// 7999 units and one more for a terminator make 8000 units of 2 bytes, the 16000 bytes that Parse
// allocates.
constexpr uint32_t k_MAX_LINE_UNITS = 7999; // the line buffer is 16000 bytes with its terminator
// Counted from zero, so 2 is the third field.
constexpr uint32_t k_TRANSLATION_COLUMN = 2;
constexpr uint32_t k_MAX_ENTRIES = 49999; // below the arrays' bound of 50,000

// Puts a little-endian UTF-16 unit together byte by byte, so neither the alignment of pData nor
// the byte order of the machine matters. The bytes FF FE give 0xFF | 0xFE00 = 0xFEFF, the byte
// order mark. There is no range check: uIndex must be below the size in bytes divided by two.
uint16_t UnitAt(const uint8_t* pData, uint32_t uIndex)
{
    return static_cast<uint16_t>(pData[2 * uIndex] | (pData[2 * uIndex + 1] << 8));
}
} // namespace

cStringManager::~cStringManager()
{
    Clear();
}

// Deletes the entries one by one before the array's storage goes, because the manager owns them
// and the array holds just the pointers. With m_bLoaded false, GetString answers from the built-in
// table again. Pointers handed out by GetEntry are dead after this call.
void cStringManager::Clear()
{
    for (uint32_t i = 0; i < m_apEntries.GetSize(); ++i)
    {
        LC_DELETE(m_apEntries[i]);
    }
    m_apEntries.FreeStorage();
    m_bLoaded = false;
}

// Gives the loaded entry or null when the index is past the end; unlike GetString it never turns
// to the built-in texts. The manager keeps ownership, and the pointer holds only until the next
// Clear, which a successful Parse also calls.
const lcStringAlloc* cStringManager::GetEntry(uint32_t uIndex) const
{
    return uIndex < m_apEntries.GetSize() ? m_apEntries[uIndex] : nullptr;
}

// Searches the table from the top and compares ids, so the rows may stand in any order. Null means
// that the id is unknown, while id 0 is known and has an empty text; GetString turns both into an
// empty string. The cost grows with the table, up to one comparison per row.
const char* cStringManager::GetBuiltInText(int32_t iId)
{
    for (const sBuiltInText& rText : k_aBUILT_IN_TEXTS)
    {
        if (rText.m_iId == iId)
        {
            return rText.m_pText;
        }
    }
    return nullptr;
}

void cStringManager::GetString(const E_STRINGS& eId, lcStringAlloc& rOut) const
{
    const int32_t iId = eId.Get();
    // The sign is tested before the cast, as -1 would become a huge unsigned index. An id past the
    // last loaded line falls through to the English text: with 400 entries loaded, id 399 comes
    // from the file and id 400 from the table. An entry that is present but empty is returned
    // empty and is not replaced by English.
    if (m_bLoaded && iId >= 0 && static_cast<uint32_t>(iId) < m_apEntries.GetSize())
    {
        rOut.Assign(*m_apEntries[static_cast<uint32_t>(iId)]);
        return;
    }
    const char* pText = GetBuiltInText(iId);
    rOut.AssignText(pText != nullptr ? pText : "");
}

// Reads the file in one piece and lets Parse take it apart. Each failure before Parse leaves the
// entries of an earlier load untouched, since only Parse clears them. The handle is closed and the
// buffer freed on success and failure alike.
bool cStringManager::Load(const lcStringAlloc& rPath)
{
    lcFileSystem* pFileSystem =
        g_pFileManager != nullptr ? g_pFileManager->FindFileSystem(rPath) : nullptr;
    if (pFileSystem == nullptr)
    {
        LC_TRACE("localized file %s not found", rPath.GetText());
        return false;
    }
    lcFileHandle* pFile = pFileSystem->Open(rPath, 1);
    if (pFile == nullptr)
    {
        LC_TRACE("can't open file %s", rPath.GetText());
        return false;
    }
    const uint64_t uSize = pFileSystem->GetSize(pFile);
    // A string file far above any real one is damaged; do not try to hold it.
    const bool bSizeOk = uSize < 0x10000000u;
    // The limit of 0x10000000 bytes, 256 MiB, also keeps the size within 32 bits, so the cast and
    // the addition cannot overflow. The two extra bytes make the request nonzero even for an empty
    // file, so a null pData means a refused size or a failed allocation, and an empty file goes on
    // to Parse, which rejects it.
    uint8_t* pData =
        bSizeOk ? static_cast<uint8_t*>(LC_ALLOC(static_cast<uint32_t>(uSize) + 2)) : nullptr;
    const uint64_t uRead = pData != nullptr ? pFileSystem->Read(pData, uSize, pFile) : 0;
    pFileSystem->Close(pFile);
    bool bResult = false;
    // A short read counts as a failure, because the rest of the buffer would be uninitialised
    // bytes that Parse would take for text.
    if (pData == nullptr || uRead < uSize)
    {
        LC_TRACE("can't read file %s", rPath.GetText());
    }
    else
    {
        bResult = Parse(pData, static_cast<uint32_t>(uSize), rPath);
    }
    LC_FREE(pData);
    return bResult;
}

// Returns false when the text does not start with the byte order mark or the line buffer cannot be
// allocated. Once the lines are being read, the result is true however many entries come out, even
// none; the ids without a line then get their built-in text.
bool cStringManager::Parse(const uint8_t* pData, uint32_t uSize, const lcStringAlloc& rPath)
{
    // Rounds down, so an odd last byte is ignored: 7 bytes give 3 units. A file of 0 or 1 bytes
    // gives none, and the test below must stop there before UnitAt reads past the data.
    const uint32_t uUnits = uSize / 2;
    if (uUnits == 0 || UnitAt(pData, 0) != k_BYTE_ORDER_MARK)
    {
        LC_TRACE("%s is not an Unicode file", rPath.GetText());
        return false;
    }
    // Done only after the mark was accepted, so a file of the wrong kind does not cost the texts
    // already loaded. From here to the end m_bLoaded is false, and a failed allocation below
    // leaves the manager on its built-in texts.
    Clear();
    uint16_t* pLine = static_cast<uint16_t*>(LC_ALLOC((k_MAX_LINE_UNITS + 1) * 2));
    if (pLine == nullptr)
    {
        return false;
    }
    // Unit 0 is the byte order mark, so the text starts at 1.
    uint32_t uPosition = 1;
    bool bHeader = true;
    for (;;)
    {
        // One line: up to a line feed outside double quotes; a line that the text ends
        // without a line feed is not read.
        uint32_t uLength = 0;
        // Both flags start anew with each line. If the text ends inside open quotes, bEnded stays
        // false and nothing of that line becomes an entry.
        bool bQuoted = false;
        bool bEnded = false;
        while (uPosition < uUnits)
        {
            uint16_t uUnit = UnitAt(pData, uPosition++);
            if (uUnit == k_LINE_FEED && !bQuoted)
            {
                bEnded = true;
                break;
            }
            // The quote flips the state but is still stored; the outer pair is removed later, once
            // the field is known. Line feeds between quotes belong to the text, which is how one
            // entry can hold several menu lines such as Low, Default and Best. A doubled quote
            // flips twice and so changes nothing, whereas an unpaired one joins the following
            // lines up to the next quote.
            if (uUnit == k_QUOTE)
            {
                bQuoted = !bQuoted;
            }
            // These two control codes are stored as plain apostrophes. The change comes after the
            // tests for line feed and quote, so it affects neither the line ends nor the quoted
            // state.
            if (uUnit == 0x0018 || uUnit == 0x0019)
            {
                uUnit = k_APOSTROPHE;
            }
            // Units past the limit are dropped, but the loop still reads on to the line feed. The
            // rest of a long line is thus skipped and does not turn up as a line of its own, which
            // would shift every later id.
            if (uLength < k_MAX_LINE_UNITS)
            {
                pLine[uLength++] = uUnit;
            }
        }
        // Lines may end in CR LF: the loop stopped at the LF, and the CR before it must not become
        // part of the last field. The length is tested first, since an empty line has no last
        // unit.
        if (uLength > 0 && pLine[uLength - 1] == k_RETURN)
        {
            --uLength;
        }
        // An empty line ends the reading just as the end of the text does, so nothing after it is
        // loaded. It must not be skipped instead without care for the ids, as they come from
        // counting lines.
        if (!bEnded || uLength == 0)
        {
            break;
        }
        if (m_apEntries.GetSize() >= k_MAX_ENTRIES)
        {
            // No array holds 50,000 entries; ids end far below.
            LC_TRACE("%s has more than %u texts: the rest is not read", rPath.GetText(),
                     k_MAX_ENTRIES);
            break;
        }
        // The first line holds the column titles and adds no entry. The line after it therefore
        // becomes entry 0, the next entry 1, and so on; the first column of the file is never
        // looked at.
        if (bHeader)
        {
            bHeader = false;
            continue;
        }
        // The translation is the third TAB-separated field.
        uint32_t uField = 0;
        // uStart and uEnd enclose the field as a half-open range within pLine. uEnd begins at the
        // end of the line, which is right for a translation that is the last field and has no TAB
        // after it.
        uint32_t uStart = 0;
        uint32_t uEnd = uLength;
        for (uint32_t i = 0; i < uLength; ++i)
        {
            // Each TAB before the wanted field moves the start behind it, and the first TAB after
            // that field ends it. In 3, TAB, Back, TAB, Retour, TAB, x the TABs stand at 1, 6 and
            // 13: the start moves to 2, then to 7, and the third TAB sets uEnd to 13, leaving the
            // 6 units of Retour. A TAB separates fields even between quotes.
            if (pLine[i] == k_TAB)
            {
                if (uField == k_TRANSLATION_COLUMN)
                {
                    uEnd = i;
                    break;
                }
                ++uField;
                uStart = i + 1;
            }
        }
        // The line still goes to AddEntry with a length of zero. Leaving it out would move all
        // later texts to the id before their own.
        if (uField < k_TRANSLATION_COLUMN)
        {
            uStart = uEnd; // no translation column: an empty text
        }
        // Removes the outer quotes that protected line feeds. The range is tested again after the
        // first quote is gone, because a field of a single quote is then empty and has no second
        // one to take away; uEnd would otherwise fall below uStart. A closing quote is removed
        // only if an opening one was there, and quotes inside the text stay.
        if (uStart < uEnd && pLine[uStart] == k_QUOTE)
        {
            ++uStart;
            if (uStart < uEnd && pLine[uEnd - 1] == k_QUOTE)
            {
                --uEnd;
            }
        }
        // The pointer leads into pLine, which the next line overwrites, so AddEntry has to build
        // its string before it returns.
        AddEntry(pLine + uStart, uEnd - uStart);
    }
    LC_FREE(pLine);
    // Set last, so that GetString uses the entries only when all lines have been read.
    m_bLoaded = true;
    return true;
}

// Builds one string from uCount units, which need no terminator, and appends it to m_apEntries,
// which then owns it until Clear. The text is stored in 8-bit characters if they can hold it and
// in 16-bit ones otherwise; the choice is made for the whole text, not per character.
void cStringManager::AddEntry(const uint16_t* pUnits, uint32_t uCount)
{
    lcStringAlloc* pEntry = LC_NEW(lcStringAlloc)();
    bool bNarrow = true;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // One unit above 0x00FF makes the whole text wide. An é is 0x00E9 and still fits in a
        // byte, while the Japanese kana あ is 0x3042 and does not.
        bNarrow = bNarrow && pUnits[i] <= 0x00FF;
    }
    // An empty text passes the narrow test as well, since the loop above never ran, so it is taken
    // out first and needs no buffer.
    if (uCount == 0)
    {
        pEntry->AssignText("");
    }
    else if (bNarrow)
    {
        char* pText = static_cast<char*>(LC_ALLOC(uCount + 1));
        for (uint32_t i = 0; i < uCount; ++i)
        {
            // Loses nothing, as the test above has shown that the high byte of each unit is zero.
            // The result is the Latin-1 code of the character, not UTF-8: é becomes the single
            // byte 0xE9.
            pText[i] = static_cast<char>(pUnits[i]);
        }
        pText[uCount] = '\0';
        pEntry->AppendRaw(pText, uCount, 1);
        LC_FREE(pText);
    }
    else
    {
        // Room for the units and a terminator at 2 bytes each: 5 units need 12 bytes.
        char16_t* pText = static_cast<char16_t*>(LC_ALLOC((uCount + 1) * 2));
        for (uint32_t i = 0; i < uCount; ++i)
        {
            pText[i] = static_cast<char16_t>(pUnits[i]);
        }
        // FromWideLiteral is given no length, so the terminator has to mark the end of the text.
        pText[uCount] = u'\0';
        pEntry->Assign(lcStringAlloc::FromWideLiteral(pText));
        LC_FREE(pText);
    }
    // Reached on all three paths, the empty one included, so the number of entries keeps step with
    // the lines read and the position stays equal to the id.
    m_apEntries.Add(pEntry);
}
