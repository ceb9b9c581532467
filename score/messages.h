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

inline constexpr char kSemitonesTooLow[] =
    "Nelze transponovat: nejnižší nota by klesla pod C, nejnižší tón, který lze zapsat";
inline constexpr char kSemitonesTooHigh[] =
    "Nelze transponovat: nejvyšší nota by stoupla nad h, nejvyšší tón, který lze zapsat";
inline constexpr char kNoteTooLow[] = "Níž než C nota jít nemůže";
inline constexpr char kNoteTooHigh[] = "Výš než h nota jít nemůže";
inline constexpr char kNotANote[] = "Výšku má jen nota, pomlka ne";
inline constexpr char kNoDot[] =
    "Tečku k této délce nelze zapsat: délky se zapisují v celých osminách";

}  // namespace ruvy::msg
