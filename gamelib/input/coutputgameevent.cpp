/*
 * Lists the pad vibration events by name and number, so that a settings section can be matched by
 * name.
 */
#include "coutputgameevent.h"

const sEnumName k_aOUTPUT_GAME_EVENT_NAMES[13] = {
    {0, 0, "CAR_SIDEFRICTION"}, {1, 0, "CAR_OBJECT"}, {2, 0, "CAR_WATER"},     {3, 0, "CAR_HOLE"},
    {4, 0, "CAR_LANDING"},      {5, 0, "OIL_HIT"},    {6, 0, "ROCKET_HIT"},    {7, 0, "MORTAR_HIT"},
    {8, 0, "SHIELD_LAUNCH"},    {9, 0, "SHIELD_HIT"}, {11, 0, "BOOST_LAUNCH"}, {10, 0, "EMP_HIT"},
    {13, 0, "The end"}};
