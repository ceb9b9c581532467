#pragma once

// Every text the score layer hands to the user, in one place.
namespace ruvy::msg {

inline constexpr char kBadBarLength[] = "Neplatná délka taktu";
inline constexpr char kCannotRead[] = "Chybějící atribut, nemohu pokračovat";
inline constexpr char kSkipping[] = "Přeskakuji neplatný element ";  // + the element's local name
inline constexpr char kTooLow[] = "moc velký posun dolů";
inline constexpr char kTooHigh[] = "moc velký posun nahoru";
inline constexpr char kInvalidInput[] = "neplatný vstup";
inline constexpr char kOddBarLength[] =
    "Zadaný počet neodpovídá zadání, přesto se pokusím o transkripci";
inline constexpr char kCannotSave[] = "Nelze uložit soubor ";  // + the path

}  // namespace ruvy::msg
