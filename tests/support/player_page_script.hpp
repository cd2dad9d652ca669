// The script that the player harness evaluates in the page (through the inspector) to find what
// a player names, tell whether it can be clicked, read texts and keep a record of the toasts.
#pragma once

// An expression giving the page's helper object `window.__player`, installed on first use (and
// again after a reload). Its functions take targets as { kind, name, region: { kind, title } }.
extern const char* const player_page_script;
