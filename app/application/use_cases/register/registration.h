/*
 * Holds the data a sign-up passes around and declares the interface that sends it. loadCaptcha
 * yields an image and an id; the answer to the image goes into the form's captchaSolution, while
 * the id travels beside the form as its own argument to registerUser and registrationJson. A
 * captcha therefore has to be loaded before a form can be sent, and the id must be the one that
 * came with the image being answered. Countries and job functions are plain enums, which separate
 * functions turn into text.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "shared/results/result.h"

namespace halvex::cloud {

// The 249 countries and territories of ISO 3166-1, in the order the registration screen lists them.
enum class Country {
  // Values are implicit and count up from 0, so inserting a name shifts all that follow it:
  // germany is 79 only because 79 names stand before it. The number is a position in this list,
  // not an ISO code.
  afghanistan,
  albania,
  algeria,
  americanSamoa,
  andorra,
  angola,
  anguilla,
  antarctica,
  antiguaAndBarbuda,
  argentina,
  armenia,
  aruba,
  australia,
  austria,
  azerbaijan,
  bahamas,
  bahrain,
  bangladesh,
  barbados,
  belarus,
  belgium,
  belize,
  benin,
  bermuda,
  bhutan,
  bolivia,
  bosniaAndHerzegovina,
  botswana,
  bouvetIsland,
  brazil,
  britishIndianOceanTerritory,
  bruneiDarussalam,
  bulgaria,
  burkinaFaso,
  burundi,
  cambodia,
  cameroon,
  canada,
  capeVerde,
  caymanIslands,
  centralAfricanRepublic,
  chad,
  chile,
  china,
  christmasIsland,
  cocosKeelingIslands,
  colombia,
  comoros,
  congo,
  congoTheDemocraticRepublicOfThe,
  cookIslands,
  costaRica,
  coteDIvoire,
  croatia,
  cuba,
  cyprus,
  czechRepublic,
  denmark,
  djibouti,
  dominica,
  dominicanRepublic,
  ecuador,
  egypt,
  elSalvador,
  equatorialGuinea,
  eritrea,
  estonia,
  ethiopia,
  falklandIslandsMalvinas,
  faroeIslands,
  fiji,
  finland,
  france,
  frenchGuiana,
  frenchPolynesia,
  frenchSouthernTerritories,
  gabon,
  gambia,
  georgia,
  germany,
  ghana,
  gibraltar,
  greece,
  greenland,
  grenada,
  guadeloupe,
  guam,
  guatemala,
  guinea,
  guineaBissau,
  guyana,
  haiti,
  heardIslandAndMcdonaldIslands,
  holySeeVaticanCityState,
  honduras,
  hongKong,
  hungary,
  iceland,
  india,
  indonesia,
  iranIslamicRepublicOf,
  iraq,
  ireland,
  israel,
  italy,
  jamaica,
  japan,
  jordan,
  kazakhstan,
  kenya,
  kiribati,
  koreaDemocraticPeopleSRepublicOf,
  koreaRepublicOf,
  kuwait,
  kyrgyzstan,
  laoPeopleSDemocraticRepublic,
  latvia,
  lebanon,
  lesotho,
  liberia,
  libyanArabJamahiriya,
  liechtenstein,
  lithuania,
  luxembourg,
  macao,
  macedoniaTheFormerYugoslavRepublicOf,
  madagascar,
  malawi,
  malaysia,
  maldives,
  mali,
  malta,
  marshallIslands,
  martinique,
  mauritania,
  mauritius,
  mayotte,
  mexico,
  micronesiaFederatedStatesOf,
  moldovaRepublicOf,
  monaco,
  mongolia,
  montserrat,
  morocco,
  mozambique,
  myanmar,
  namibia,
  nauru,
  nepal,
  netherlands,
  newCaledonia,
  newZealand,
  nicaragua,
  niger,
  nigeria,
  niue,
  norfolkIsland,
  northernMarianaIslands,
  norway,
  oman,
  pakistan,
  palau,
  palestinianTerritoryOccupied,
  panama,
  papuaNewGuinea,
  paraguay,
  peru,
  philippines,
  pitcairn,
  poland,
  portugal,
  puertoRico,
  qatar,
  reunion,
  romania,
  russianFederation,
  rwanda,
  saintHelena,
  saintKittsAndNevis,
  saintLucia,
  saintPierreAndMiquelon,
  saintVincentAndTheGrenadines,
  samoa,
  sanMarino,
  saoTomeAndPrincipe,
  saudiArabia,
  senegal,
  seychelles,
  sierraLeone,
  singapore,
  slovakia,
  slovenia,
  solomonIslands,
  somalia,
  southAfrica,
  southGeorgiaAndTheSouthSandwichIslands,
  spain,
  sriLanka,
  sudan,
  suriname,
  svalbardAndJanMayen,
  swaziland,
  sweden,
  switzerland,
  syrianArabRepublic,
  taiwan,
  tajikistan,
  tanzaniaUnitedRepublicOf,
  thailand,
  timorLeste,
  togo,
  tokelau,
  tonga,
  trinidadAndTobago,
  tunisia,
  turkey,
  turkmenistan,
  turksAndCaicosIslands,
  tuvalu,
  uganda,
  ukraine,
  unitedArabEmirates,
  unitedKingdom,
  unitedStatesOfAmerica,
  unitedStatesMinorOutlyingIslands,
  uruguay,
  uzbekistan,
  vanuatu,
  venezuela,
  vietNam,
  virginIslandsBritish,
  virginIslandsUS,
  wallisAndFutuna,
  westernSahara,
  yemen,
  zambia,
  zimbabwe,
  // The alphabet starts afresh here: zimbabwe is 236, and these last twelve run from alandIslands
  // at 237 to southSudan at 248. A search that takes the whole enum for one sorted run would miss
  // them.
  alandIslands,
  bonaireSintEustatiusAndSaba,
  curacao,
  guernsey,
  isleOfMan,
  jersey,
  montenegro,
  saintBarthelemy,
  saintMartinFrenchPart,
  serbia,
  sintMaartenDutchPart,
  southSudan,
};

// Every member in its listed order.
const std::vector<Country>& allCountries();

struct CountryIsoAlpha2Codes {
  static std::string getIsoAlpha2Code(Country country);
};
// The English name the registration screen shows.
std::string englishName(Country country);

// "other" is an answer in its own right; no answer at all is the empty optional in RegisterInput.
enum class JobFunction { planner, consultant, buildingOperator, installer, systemIntegrator, hvacProjectManager, oem, other };
std::string wireText(JobFunction jobFunction);

// The registration form; empty texts (length zero, blanks kept) are sent as null.
struct RegisterInput {
  std::string title;
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string password;
  // Kept apart from password so that the two can be compared; the struct itself does not force
  // them to match.
  std::string confirmPassword;
  std::string company;
  std::string address1;
  std::string address2;
  std::string state;
  std::string zip;
  std::string city;
  // Empty until a country is picked. A zero-initialised Country would read as afghanistan, so "no
  // choice" needs the optional; jobFunction has the same need, as its zero is planner.
  std::optional<Country> country;
  std::string department;
  std::optional<JobFunction> jobFunction;
  std::string phone;
  std::string captchaSolution;
  // Without these initialisers a default-initialised form would hold indeterminate bools. With
  // them, neither consent is given unless code sets it.
  bool newsletter = false;
  bool acceptTermsAndConditions = false;
};

// The registration request's JSON text; ArgumentError without a country or a job function.
std::string registrationJson(const std::string& captchaId, const RegisterInput& input);

// The image is a bare byte sequence with no format or dimensions beside it.
struct Captcha {
  std::vector<std::uint8_t> image;
  std::string captchaId;
};

// The error state has no reason attached, just as loadCaptcha reports failure as a bare bool.
enum class CaptchaState { loading, loaded, error };

// registerUser takes its arguments by value because a coroutine may still be running when the
// calling expression has ended: by-value parameters live in the coroutine's frame, whereas a
// reference to a temporary form would dangle after the first suspension.
class RegistrationService {
public:
  virtual ~RegistrationService() = default;
  // The error side is only a flag: the failure is logged.
  virtual QCoro::Task<Result<Captcha, bool>> loadCaptcha() = 0;
  // Failures (HalvexHttpException) reach the caller.
  virtual QCoro::Task<void> registerUser(std::string captchaId, RegisterInput input) = 0;
};

struct Validators {
  static bool isEmpty(const std::string& text);
  static bool email(const std::string& text);
  static bool confirmPassword(const std::string& password, const std::string& repetition);
};

// The length rule cannot be checked with std::string::size(), which counts bytes: in UTF-8 an "ä"
// is two bytes but one UTF-16 unit, and most emoji are four bytes but two units.
struct PasswordValidator {
  // 8 to 20 UTF-16 code units and three of: lower case, upper case, digit, one of "!@#$%^&*".
  static bool validate(const std::string& password);
};

}  // namespace halvex::cloud
