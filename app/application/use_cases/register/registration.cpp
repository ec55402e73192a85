/*
 * Prepares the registration of a new user: it supplies the country list, checks single form fields
 * and turns the filled form into the JSON text of the create request. All country functions read
 * one static table, whose row order must match the Country enumerators. The validators are
 * independent yes-or-no checks, and registrationJson does not call them, so a caller has to run
 * them before it builds the request. registrationJson itself insists only on a country and a job
 * function.
 */
#include "application/use_cases/register/registration.h"

#include <algorithm>
#include <regex>

#include <QString>
#include <nlohmann/json.hpp>

#include "shared/exceptions/state_error.h"

namespace halvex::cloud {
namespace {

// Both texts point to string literals, which live as long as the program, so rows can be copied
// freely.
struct CountryEntry {
  Country country;
  const char* code;
  const char* name;
};

// The row order is part of the contract: entryOf uses the enumerator's number as the index. A new
// country must therefore take the same position here as in the enumeration, with no gap and no
// duplicate, or every country after it would get the code and name of a neighbour. The order is
// not alphabetical throughout: "Aland Islands" and the rows after it follow "Zimbabwe", so a
// sorted list has to be sorted by whoever shows it. The table is built on the first call, which
// C++ makes thread-safe for a local static.
const std::vector<CountryEntry>& entries() {
  static const std::vector<CountryEntry> table{
    {Country::afghanistan, "AF", "Afghanistan"},
    {Country::albania, "AL", "Albania"},
    {Country::algeria, "DZ", "Algeria"},
    {Country::americanSamoa, "AS", "American Samoa"},
    {Country::andorra, "AD", "Andorra"},
    {Country::angola, "AO", "Angola"},
    {Country::anguilla, "AI", "Anguilla"},
    {Country::antarctica, "AQ", "Antarctica"},
    {Country::antiguaAndBarbuda, "AG", "Antigua And Barbuda"},
    {Country::argentina, "AR", "Argentina"},
    {Country::armenia, "AM", "Armenia"},
    {Country::aruba, "AW", "Aruba"},
    {Country::australia, "AU", "Australia"},
    {Country::austria, "AT", "Austria"},
    {Country::azerbaijan, "AZ", "Azerbaijan"},
    {Country::bahamas, "BS", "Bahamas"},
    {Country::bahrain, "BH", "Bahrain"},
    {Country::bangladesh, "BD", "Bangladesh"},
    {Country::barbados, "BB", "Barbados"},
    {Country::belarus, "BY", "Belarus"},
    {Country::belgium, "BE", "Belgium"},
    {Country::belize, "BZ", "Belize"},
    {Country::benin, "BJ", "Benin"},
    {Country::bermuda, "BM", "Bermuda"},
    {Country::bhutan, "BT", "Bhutan"},
    {Country::bolivia, "BO", "Bolivia"},
    {Country::bosniaAndHerzegovina, "BA", "Bosnia And Herzegovina"},
    {Country::botswana, "BW", "Botswana"},
    {Country::bouvetIsland, "BV", "Bouvet Island"},
    {Country::brazil, "BR", "Brazil"},
    {Country::britishIndianOceanTerritory, "IO", "British Indian Ocean Territory"},
    {Country::bruneiDarussalam, "BN", "Brunei Darussalam"},
    {Country::bulgaria, "BG", "Bulgaria"},
    {Country::burkinaFaso, "BF", "Burkina Faso"},
    {Country::burundi, "BI", "Burundi"},
    {Country::cambodia, "KH", "Cambodia"},
    {Country::cameroon, "CM", "Cameroon"},
    {Country::canada, "CA", "Canada"},
    {Country::capeVerde, "CV", "Cape Verde"},
    {Country::caymanIslands, "KY", "Cayman Islands"},
    {Country::centralAfricanRepublic, "CF", "Central African Republic"},
    {Country::chad, "TD", "Chad"},
    {Country::chile, "CL", "Chile"},
    {Country::china, "CN", "China"},
    {Country::christmasIsland, "CX", "Christmas Island"},
    {Country::cocosKeelingIslands, "CC", "Cocos Keeling Islands"},
    {Country::colombia, "CO", "Colombia"},
    {Country::comoros, "KM", "Comoros"},
    {Country::congo, "CG", "Congo"},
    {Country::congoTheDemocraticRepublicOfThe, "CD", "Congo, the Democratic Republic of the"},
    {Country::cookIslands, "CK", "Cook Islands"},
    {Country::costaRica, "CR", "Costa Rica"},
    {Country::coteDIvoire, "CI", "Cote D'Ivoire"},
    {Country::croatia, "HR", "Croatia"},
    {Country::cuba, "CU", "Cuba"},
    {Country::cyprus, "CY", "Cyprus"},
    {Country::czechRepublic, "CZ", "Czech Republic"},
    {Country::denmark, "DK", "Denmark"},
    {Country::djibouti, "DJ", "Djibouti"},
    {Country::dominica, "DM", "Dominica"},
    {Country::dominicanRepublic, "DO", "Dominican Republic"},
    {Country::ecuador, "EC", "Ecuador"},
    {Country::egypt, "EG", "Egypt"},
    {Country::elSalvador, "SV", "El Salvador"},
    {Country::equatorialGuinea, "GQ", "Equatorial Guinea"},
    {Country::eritrea, "ER", "Eritrea"},
    {Country::estonia, "EE", "Estonia"},
    {Country::ethiopia, "ET", "Ethiopia"},
    {Country::falklandIslandsMalvinas, "FK", "Falkland Islands Malvinas"},
    {Country::faroeIslands, "FO", "Faroe Islands"},
    {Country::fiji, "FJ", "Fiji"},
    {Country::finland, "FI", "Finland"},
    {Country::france, "FR", "France"},
    {Country::frenchGuiana, "GF", "French Guiana"},
    {Country::frenchPolynesia, "PF", "French Polynesia"},
    {Country::frenchSouthernTerritories, "TF", "French Southern Territories"},
    {Country::gabon, "GA", "Gabon"},
    {Country::gambia, "GM", "Gambia"},
    {Country::georgia, "GE", "Georgia"},
    {Country::germany, "DE", "Germany"},
    {Country::ghana, "GH", "Ghana"},
    {Country::gibraltar, "GI", "Gibraltar"},
    {Country::greece, "GR", "Greece"},
    {Country::greenland, "GL", "Greenland"},
    {Country::grenada, "GD", "Grenada"},
    {Country::guadeloupe, "GP", "Guadeloupe"},
    {Country::guam, "GU", "Guam"},
    {Country::guatemala, "GT", "Guatemala"},
    {Country::guinea, "GN", "Guinea"},
    {Country::guineaBissau, "GW", "Guinea-Bissau"},
    {Country::guyana, "GY", "Guyana"},
    {Country::haiti, "HT", "Haiti"},
    {Country::heardIslandAndMcdonaldIslands, "HM", "Heard Island And Mcdonald Islands"},
    {Country::holySeeVaticanCityState, "VA", "Holy See Vatican City State"},
    {Country::honduras, "HN", "Honduras"},
    {Country::hongKong, "HK", "Hong Kong"},
    {Country::hungary, "HU", "Hungary"},
    {Country::iceland, "IS", "Iceland"},
    {Country::india, "IN", "India"},
    {Country::indonesia, "ID", "Indonesia"},
    {Country::iranIslamicRepublicOf, "IR", "Iran Islamic Republic Of"},
    {Country::iraq, "IQ", "Iraq"},
    {Country::ireland, "IE", "Ireland"},
    {Country::israel, "IL", "Israel"},
    {Country::italy, "IT", "Italy"},
    {Country::jamaica, "JM", "Jamaica"},
    {Country::japan, "JP", "Japan"},
    {Country::jordan, "JO", "Jordan"},
    {Country::kazakhstan, "KZ", "Kazakhstan"},
    {Country::kenya, "KE", "Kenya"},
    {Country::kiribati, "KI", "Kiribati"},
    {Country::koreaDemocraticPeopleSRepublicOf, "KP", "Korea, Democratic People's Republic of"},
    {Country::koreaRepublicOf, "KR", "Korea Republic Of"},
    {Country::kuwait, "KW", "Kuwait"},
    {Country::kyrgyzstan, "KG", "Kyrgyzstan"},
    {Country::laoPeopleSDemocraticRepublic, "LA", "Lao People's Democratic Republic"},
    {Country::latvia, "LV", "Latvia"},
    {Country::lebanon, "LB", "Lebanon"},
    {Country::lesotho, "LS", "Lesotho"},
    {Country::liberia, "LR", "Liberia"},
    {Country::libyanArabJamahiriya, "LY", "Libyan Arab Jamahiriya"},
    {Country::liechtenstein, "LI", "Liechtenstein"},
    {Country::lithuania, "LT", "Lithuania"},
    {Country::luxembourg, "LU", "Luxembourg"},
    {Country::macao, "MO", "Macao"},
    {Country::macedoniaTheFormerYugoslavRepublicOf, "MK", "Macedonia The Former Yugoslav Republic Of"},
    {Country::madagascar, "MG", "Madagascar"},
    {Country::malawi, "MW", "Malawi"},
    {Country::malaysia, "MY", "Malaysia"},
    {Country::maldives, "MV", "Maldives"},
    {Country::mali, "ML", "Mali"},
    {Country::malta, "MT", "Malta"},
    {Country::marshallIslands, "MH", "Marshall Islands"},
    {Country::martinique, "MQ", "Martinique"},
    {Country::mauritania, "MR", "Mauritania"},
    {Country::mauritius, "MU", "Mauritius"},
    {Country::mayotte, "YT", "Mayotte"},
    {Country::mexico, "MX", "Mexico"},
    {Country::micronesiaFederatedStatesOf, "FM", "Micronesia Federated States Of"},
    {Country::moldovaRepublicOf, "MD", "Moldova Republic Of"},
    {Country::monaco, "MC", "Monaco"},
    {Country::mongolia, "MN", "Mongolia"},
    {Country::montserrat, "MS", "Montserrat"},
    {Country::morocco, "MA", "Morocco"},
    {Country::mozambique, "MZ", "Mozambique"},
    {Country::myanmar, "MM", "Myanmar"},
    {Country::namibia, "NA", "Namibia"},
    {Country::nauru, "NR", "Nauru"},
    {Country::nepal, "NP", "Nepal"},
    {Country::netherlands, "NL", "Netherlands"},
    {Country::newCaledonia, "NC", "New Caledonia"},
    {Country::newZealand, "NZ", "New Zealand"},
    {Country::nicaragua, "NI", "Nicaragua"},
    {Country::niger, "NE", "Niger"},
    {Country::nigeria, "NG", "Nigeria"},
    {Country::niue, "NU", "Niue"},
    {Country::norfolkIsland, "NF", "Norfolk Island"},
    {Country::northernMarianaIslands, "MP", "Northern Mariana Islands"},
    {Country::norway, "NO", "Norway"},
    {Country::oman, "OM", "Oman"},
    {Country::pakistan, "PK", "Pakistan"},
    {Country::palau, "PW", "Palau"},
    {Country::palestinianTerritoryOccupied, "PS", "Palestinian Territory Occupied"},
    {Country::panama, "PA", "Panama"},
    {Country::papuaNewGuinea, "PG", "Papua New Guinea"},
    {Country::paraguay, "PY", "Paraguay"},
    {Country::peru, "PE", "Peru"},
    {Country::philippines, "PH", "Philippines"},
    {Country::pitcairn, "PN", "Pitcairn"},
    {Country::poland, "PL", "Poland"},
    {Country::portugal, "PT", "Portugal"},
    {Country::puertoRico, "PR", "Puerto Rico"},
    {Country::qatar, "QA", "Qatar"},
    {Country::reunion, "RE", "Reunion"},
    {Country::romania, "RO", "Romania"},
    {Country::russianFederation, "RU", "Russian Federation"},
    {Country::rwanda, "RW", "Rwanda"},
    {Country::saintHelena, "SH", "Saint Helena"},
    {Country::saintKittsAndNevis, "KN", "Saint Kitts And Nevis"},
    {Country::saintLucia, "LC", "Saint Lucia"},
    {Country::saintPierreAndMiquelon, "PM", "Saint Pierre And Miquelon"},
    {Country::saintVincentAndTheGrenadines, "VC", "Saint Vincent And The Grenadines"},
    {Country::samoa, "WS", "Samoa"},
    {Country::sanMarino, "SM", "San Marino"},
    {Country::saoTomeAndPrincipe, "ST", "Sao Tome And Principe"},
    {Country::saudiArabia, "SA", "Saudi Arabia"},
    {Country::senegal, "SN", "Senegal"},
    {Country::seychelles, "SC", "Seychelles"},
    {Country::sierraLeone, "SL", "Sierra Leone"},
    {Country::singapore, "SG", "Singapore"},
    {Country::slovakia, "SK", "Slovakia"},
    {Country::slovenia, "SI", "Slovenia"},
    {Country::solomonIslands, "SB", "Solomon Islands"},
    {Country::somalia, "SO", "Somalia"},
    {Country::southAfrica, "ZA", "South Africa"},
    {Country::southGeorgiaAndTheSouthSandwichIslands, "GS", "South Georgia And The South Sandwich Islands"},
    {Country::spain, "ES", "Spain"},
    {Country::sriLanka, "LK", "Sri Lanka"},
    {Country::sudan, "SD", "Sudan"},
    {Country::suriname, "SR", "Suriname"},
    {Country::svalbardAndJanMayen, "SJ", "Svalbard And Jan Mayen"},
    {Country::swaziland, "SZ", "Swaziland"},
    {Country::sweden, "SE", "Sweden"},
    {Country::switzerland, "CH", "Switzerland"},
    {Country::syrianArabRepublic, "SY", "Syrian Arab Republic"},
    {Country::taiwan, "TW", "Taiwan"},
    {Country::tajikistan, "TJ", "Tajikistan"},
    {Country::tanzaniaUnitedRepublicOf, "TZ", "Tanzania United Republic Of"},
    {Country::thailand, "TH", "Thailand"},
    {Country::timorLeste, "TL", "Timor-Leste"},
    {Country::togo, "TG", "Togo"},
    {Country::tokelau, "TK", "Tokelau"},
    {Country::tonga, "TO", "Tonga"},
    {Country::trinidadAndTobago, "TT", "Trinidad And Tobago"},
    {Country::tunisia, "TN", "Tunisia"},
    {Country::turkey, "TR", "Turkey"},
    {Country::turkmenistan, "TM", "Turkmenistan"},
    {Country::turksAndCaicosIslands, "TC", "Turks And Caicos Islands"},
    {Country::tuvalu, "TV", "Tuvalu"},
    {Country::uganda, "UG", "Uganda"},
    {Country::ukraine, "UA", "Ukraine"},
    {Country::unitedArabEmirates, "AE", "United Arab Emirates"},
    {Country::unitedKingdom, "GB", "United Kingdom"},
    {Country::unitedStatesOfAmerica, "US", "United States Of America"},
    {Country::unitedStatesMinorOutlyingIslands, "UM", "United States Minor Outlying Islands"},
    {Country::uruguay, "UY", "Uruguay"},
    {Country::uzbekistan, "UZ", "Uzbekistan"},
    {Country::vanuatu, "VU", "Vanuatu"},
    {Country::venezuela, "VE", "Venezuela"},
    {Country::vietNam, "VN", "Viet Nam"},
    {Country::virginIslandsBritish, "VG", "Virgin Islands British"},
    {Country::virginIslandsUS, "VI", "Virgin Islands, U.S."},
    {Country::wallisAndFutuna, "WF", "Wallis And Futuna"},
    {Country::westernSahara, "EH", "Western Sahara"},
    {Country::yemen, "YE", "Yemen"},
    {Country::zambia, "ZM", "Zambia"},
    {Country::zimbabwe, "ZW", "Zimbabwe"},
    {Country::alandIslands, "AX", "Aland Islands"},
    {Country::bonaireSintEustatiusAndSaba, "BQ", "Bonaire Sint Eustatius And Saba"},
    {Country::curacao, "CW", "Curacao"},
    {Country::guernsey, "GG", "Guernsey"},
    {Country::isleOfMan, "IM", "Isle Of Man"},
    {Country::jersey, "JE", "Jersey"},
    {Country::montenegro, "ME", "Montenegro"},
    {Country::saintBarthelemy, "BL", "Saint Barthelemy"},
    {Country::saintMartinFrenchPart, "MF", "Saint Martin French Part"},
    {Country::serbia, "RS", "Serbia"},
    {Country::sintMaartenDutchPart, "SX", "Sint Maarten Dutch Part"},
    {Country::southSudan, "SS", "South Sudan"},
  };
  return table;
}

// A direct index without a search or a bounds check, so the value must be a real enumerator.
// Albania, for example, must have the number 1 to reach the second row with "AL". The reference
// stays valid, because the table is never changed after it was built.
const CountryEntry& entryOf(Country country) { return entries()[static_cast<size_t>(country)]; }

// Sends an optional field that was left blank as JSON null instead of "". Only a text of length
// zero counts as blank here; spaces alone are sent as they are, unlike in Validators::isEmpty,
// which trims first.
nlohmann::json textOrNull(const std::string& text) { return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text); }

}  // namespace

// Taken from the table, so a country added there appears here without further work and in the same
// order. The list is built once, and callers get a reference that stays valid until the program
// ends.
const std::vector<Country>& allCountries() {
  static const std::vector<Country> all = [] {
    std::vector<Country> out;
    for (const auto& e : entries()) out.push_back(e.country);
    return out;
  }();
  return all;
}

std::string CountryIsoAlpha2Codes::getIsoAlpha2Code(Country country) { return entryOf(country).code; }
std::string englishName(Country country) { return entryOf(country).name; }

// The texts are fixed by hand and cannot be derived from the enumerator names: hvacProjectManager
// becomes "HVAC_PM". Renaming an enumerator must leave its text as it is.
std::string wireText(JobFunction jobFunction) {
  switch (jobFunction) {
    case JobFunction::planner: return "PLANNER";
    case JobFunction::consultant: return "CONSULTANT";
    case JobFunction::buildingOperator: return "BUILDING_OPERATOR";
    case JobFunction::installer: return "INSTALLER";
    case JobFunction::systemIntegrator: return "SYSTEM_INTEGRATOR";
    case JobFunction::hvacProjectManager: return "HVAC_PM";
    case JobFunction::oem: return "OEM";
    case JobFunction::other: return "OTHER";
  }
  // Only a value outside the enumerators gets here; it is treated like JobFunction::other.
  return "OTHER";
}

// The result contains the password and the captcha solution as plain text, so it should not be
// written to a log. The email address, password and accepted terms are passed on as given, without
// a check.
std::string registrationJson(const std::string& captchaId, const RegisterInput& input) {
  // Both optionals are dereferenced further down, which is undefined when they are empty, so they
  // are tested before anything is built.
  if (!input.country) throw ArgumentError("A country is required");
  if (!input.jobFunction) throw ArgumentError("A job function is required");
  // The ordered variant writes the keys in the order of assignment, where the plain json type
  // would sort them by name. Moving a line here therefore changes the text that is sent.
  nlohmann::ordered_json user;
  // These four fields do not go through textOrNull: left empty, they are sent as "" and not as
  // null.
  user["email"] = input.email;
  user["password"] = input.password;
  user["firstName"] = input.firstName;
  user["lastName"] = input.lastName;
  user["title"] = textOrNull(input.title);
  user["company"] = textOrNull(input.company);
  user["address1"] = textOrNull(input.address1);
  user["address2"] = textOrNull(input.address2);
  user["state"] = textOrNull(input.state);
  user["zip"] = textOrNull(input.zip);
  user["city"] = textOrNull(input.city);
  // The country travels as its two-letter code, "DE" for Germany, and not as the name shown to the
  // user.
  user["countryCode"] = CountryIsoAlpha2Codes::getIsoAlpha2Code(*input.country);
  user["department"] = textOrNull(input.department);
  user["jobFunction"] = wireText(*input.jobFunction);
  user["phone"] = textOrNull(input.phone);
  user["newsletter"] = input.newsletter;
  // Fixed for every user; neither the chosen country nor the language of the program changes it.
  user["locale"] = "en_US";
  user["acceptTermsAndConditions"] = input.acceptTermsAndConditions;
  nlohmann::ordered_json data;
  data["captchaSolution"] = input.captchaSolution;
  // This stores a copy, so a field set on user after this line would be missing from the request.
  data["user"] = user;
  data["captchaId"] = captchaId;
  nlohmann::ordered_json request;
  request["op"] = "CREATE";
  request["data"] = data;
  // Without an indent argument the text comes out as a single line. The library throws here when a
  // string is not valid UTF-8.
  return request.dump();
}

// Trimming removes white space at both ends, so a text of spaces or line breaks alone counts as
// empty, while a letter between spaces does not.
bool Validators::isEmpty(const std::string& text) { return QString::fromStdString(text).trimmed().isEmpty(); }

// Checks the form only, not whether the address exists. The part before the @ may hold letters,
// digits and the listed signs. The domain needs at least two labels joined by a dot; each begins
// and ends with a letter or digit and has at most 255 characters (1 + 253 + 1), so a domain
// without a dot or with a label starting with a hyphen fails. Letters outside ASCII are not
// accepted. The pattern is static because compiling a regular expression is costly compared with
// using it.
bool Validators::email(const std::string& text) {
  static const std::regex pattern(
      "^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,253}[a-zA-Z0-9])?"
      "(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,253}[a-zA-Z0-9])?)+$");
  // The user store holds none longer; the matcher recurses per character, so a pasted text must
  // not reach it.
  constexpr size_t kLongestAddress = 320;
  // The length must stay on the left: && then skips the matcher for longer texts. A text of 320
  // bytes is still matched, one of 321 is refused at once.
  return text.size() <= kLongestAddress && std::regex_match(text, pattern);
}

// Compares exactly, with case and spaces. Two empty texts are equal too, so a missing password has
// to be caught by another check.
bool Validators::confirmPassword(const std::string& password, const std::string& repetition) {
  return password == repetition;
}

// Wants 8 to 20 characters from at least three of four groups: lower case, upper case, digits and
// the listed special signs. "abcdefg1" is long enough but covers two groups and fails; "Abcdefg1"
// covers three and passes.
bool PasswordValidator::validate(const std::string& password) {
  const QString text = QString::fromStdString(password);
  // Both limits are allowed lengths. The size is that of the QString, in UTF-16 units and not in
  // UTF-8 bytes: "ü" counts as one, an emoji outside the basic plane as two.
  if (text.size() < 8 || text.size() > 20) return false;
  bool lower = false, upper = false, digit = false, special = false;
  // A character of no group, such as a space, a hyphen or "ü", is not refused; it adds to the
  // length but not to the number of groups.
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    lower |= u >= 'a' && u <= 'z';
    upper |= u >= 'A' && u <= 'Z';
    digit |= u >= '0' && u <= '9';
    // The test for ASCII must come before the cast, which keeps only the low byte: U+0121 would
    // otherwise turn into 0x21 and pass as "!".
    special |= u < 128 && std::string_view("!@#$%^&*").find(static_cast<char>(u)) != std::string_view::npos;
  }
  // Each bool counts as 0 or 1 in the sum, and the addition is done before the comparison, so no
  // brackets are needed.
  return lower + upper + digit + special >= 3;
}

}  // namespace halvex::cloud
