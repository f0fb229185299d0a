#pragma once

#include "OrvanJuce.h"

// The categories and key modifiers the command table is written with. The
// category names are the system's own texts (UTF-8): the action list searches
// them and the command manager groups by them.
namespace CommandCategories
{
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

inline const char* const file = "Arquivo";
inline const char* const edit = "Editar";
inline const char* const view = "Exibir";
inline const char* const markers = "Marcadores";
inline const char* const item = "Item";
inline const char* const track = "Trilha";
inline const char* const options = "Opções";
inline const char* const transport = "Transporte";
inline const char* const actions = "Ações";
inline const char* const help = "Ajuda";
} // namespace CommandCategories
