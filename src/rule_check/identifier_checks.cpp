/*
 * Validates identifiers that an invoice carries, using format checks and code lists, so that a
 * typing error is caught before the file is written. IBAN and Leitweg-ID first match a regular
 * expression and then must give a remainder of 1 under mod97. Country codes, VAT prefixes and the
 * reason and note codes are looked up in blank-delimited strings built once as statics. All
 * functions are pure predicates with no shared mutable state.
 */
#include "rule_check/identifier_checks.h"

#include <QRegularExpression>
#include <QString>

namespace tabulon {

namespace {

// The remainder by 97 of the number that `text` stands for when every letter is replaced by
// its two-digit value (A = 10 … Z = 35), as IBAN and Leitweg-ID check digits are computed.
int mod97(QStringView text)
{
    // Works digit by digit so that long numbers never overflow an int. The remainder stays below
    // 97, so remainder*100 + 35 is at most 9635.
    int remainder = 0;
    for (const QChar character : text) {
        // A digit keeps its value; a letter becomes 10 to 35 after upper-casing. Callers pass only
        // text that their regular expressions have already limited to letters and digits.
        const int value = character.isDigit() ? character.digitValue() : character.toUpper().unicode() - 'A' + 10;
        // A letter stands for two decimal digits, so the running value shifts by 100 instead of
        // 10. For "1A": after '1' the remainder is 1; 'A' gives (1*100 + 10) % 97 = 13.
        remainder = (remainder * (value >= 10 ? 100 : 10) + value) % 97;
    }
    return remainder;
}

const QString& country_codes()
{
    static const QString codes = QStringLiteral(
        " AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV"
        " BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES"
        " ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE"
        " IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY"
        " MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU"
        " NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM"
        " SN SO SR SS ST SV SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE"
        " VG VI VN VU WF WS YE YT ZA ZM ZW 1A XI ");
    return codes;
}

// Whether `code` is one of the blank-separated codes of `codes` (which starts and ends with a blank).
bool listed(const QString& codes, QStringView code)
{
    // Searching for " code " keeps AA from matching inside AAA. An empty code, or one containing a
    // blank, could otherwise match across entries, so both are rejected first.
    return !code.isEmpty() && !code.contains(u' ') && codes.contains(QStringLiteral(" %1 ").arg(code));
}

}  // namespace

bool is_valid_iban(QStringView iban)
{
    QString compact = iban.toString();
    // Only plain spaces are removed, so "DE89 3704 …" is checked in its compact form.
    compact.remove(QLatin1Char(' '));
    // Requires two upper-case letters, two check digits and an 11 to 30 character account part.
    // Lower-case input therefore fails here.
    static const QRegularExpression form(QStringLiteral("\\A[A-Z]{2}[0-9]{2}[A-Z0-9]{11,30}\\z"));
    if (!form.match(compact).hasMatch()) {
        return false;
    }
    // The country code and check digits move to the end before the mod-97 test. For example,
    // DE89370400440532013000 becomes 370400440532013000DE89.
    return mod97(QString(compact.mid(4) + compact.left(4))) == 1;
}

bool is_valid_leitweg_id(QStringView id)
{
    static const QRegularExpression form(
        QStringLiteral("\\A([0-9]{2,12})(?:-([0-9A-Za-z]{1,30}))?-([0-9]{2})\\z"));
    const QRegularExpressionMatch match = form.match(id);
    if (!match.hasMatch()) {
        return false;
    }
    // The optional fine address is captured as empty when it is absent. For 991-33333TEST-33 the
    // tested text is 99133333TEST33, which must leave remainder 1.
    return mod97(QString(match.captured(1) + match.captured(2) + match.captured(3))) == 1;
}

bool is_valid_email(QStringView address)
{
    static const QRegularExpression form(QStringLiteral("\\A[^@\\s]+@[^@\\s]+\\.[^@\\s.]{2,}\\z"));
    return form.match(address).hasMatch();
}

bool is_country_code(QStringView code)
{
    // The shared list also holds 1A, which does not count as a country code here. The lookup is
    // case-sensitive, so "de" is rejected.
    return code.size() == 2 && code != u"1A" && country_codes().contains(QStringLiteral(" %1 ").arg(code));
}

bool has_vat_id_prefix(QStringView vat_id)
{
    const QStringView prefix = vat_id.left(2);
    // Only the first two characters are looked at. DE123456789 passes, while a tax number such as
    // 123/456 fails because "12" is not listed.
    return prefix.size() == 2 && (prefix == u"EL" || country_codes().contains(QStringLiteral(" %1 ").arg(prefix)));
}

bool is_allowance_reason_code(QStringView code)
{
    // The lookup goes through listed, so every code string here must start and end with a blank.
    static const QString codes = QStringLiteral(" 41 42 60 62 63 64 65 66 67 68 70 71 88 95 100 102 103 104 105 ");
    return listed(codes, code);
}

bool is_charge_reason_code(QStringView code)
{
    static const QString codes = QStringLiteral(
        " AA AAA AAC AAD AAE AAF AAH AAI AAS AAT AAV AAY AAZ ABA ABB ABC ABD ABF ABK ABL ABN ABR ABS ABT"
        " ABU ACF ACG ACH ACI ACJ ACK ACL ACM ACS ADC ADE ADJ ADK ADL ADM ADN ADO ADP ADQ ADR ADT ADW ADY"
        " ADZ AEA AEB AEC AED AEF AEH AEI AEJ AEK AEL AEM AEN AEO AEP AES AET AEU AEV AEW AEX AEY AEZ AJ"
        " AU CA CAB CAD CAE CAF CAI CAJ CAK CAL CAM CAN CAO CAP CAQ CAR CAS CAT CAU CAV CAW CAX CAY CAZ"
        " CD CG CS CT DAB DAD DAC DAF DAG DAH DAI DAJ DAK DAL DAM DAN DAO DAP DAQ DL EG EP ER FAA FAB FAC"
        " FC FH FI GAA HAA HD HH IAA IAB ID IF IR IS KO L1 LA LAA LAB LF MAE MI ML NAA OA PA PAA PC PL"
        " PRV RAB RAC RAD RAF RE RF RH RV SA SAA SAD SAE SAI SG SH SM SU TAB TAC TT TV V1 V2 WH XAA YY"
        " ZZZ ");
    return listed(codes, code);
}

bool is_note_subject_code(QStringView code)
{
    static const QString codes = QStringLiteral(
        " AAA AAB AAC AAD AAE AAF AAG AAI AAJ AAK AAL AAM AAN AAO AAP AAQ AAR AAS AAT AAU AAV AAW AAX AAY"
        " AAZ ABA ABB ABC ABD ABE ABF ABG ABH ABI ABJ ABK ABL ABM ABN ABO ABP ABQ ABR ABS ABT ABU ABV ABW"
        " ABX ABZ ACA ACB ACC ACD ACE ACF ACG ACH ACI ACJ ACK ACL ACM ACN ACO ACP ACQ ACR ACS ACT ACU ACV"
        " ACW ACX ACY ACZ ADA ADB ADC ADD ADE ADF ADG ADH ADI ADJ ADK ADL ADM ADN ADO ADP ADQ ADR ADS ADT"
        " ADU ADV ADW ADX ADY ADZ AEA AEB AEC AED AEE AEF AEG AEH AEI AEJ AEK AEL AEM AEN AEO AEP AEQ AER"
        " AES AET AEU AEV AEW AEX AEY AEZ AFA AFB AFC AFD AFE AFF AFG AFH AFI AFJ AFK AFL AFM AFN AFO AFP"
        " AFQ AFR AFS AFT AFU AFV AFW AFX AFY AFZ AGA AGB AGC AGD AGE AGF AGG AGH AGI AGJ AGK AGL AGM AGN"
        " AGO AGP AGQ AGR AGS AGT AGU AGV AGW AGX AGY AGZ AHA AHB AHC AHD AHE AHF AHG AHH AHI AHJ AHK AHL"
        " AHM AHN AHO AHP AHQ AHR AHS AHT AHU AHV AHW AHX AHY AHZ AIA AIB AIC AID AIE AIF AIG AIH AII AIJ"
        " AIK AIL AIM AIN AIO AIP AIQ AIR AIS AIT AIU AIV AIW AIX AIY AIZ AJA AJB ALC ALD ALE ALF ALG ALH"
        " ALI ALJ ALK ALL ALM ALN ALO ALP ALQ ARR ARS AUT AUU AUV AUW AUX AUY AUZ AVA AVB AVC AVD AVE AVF"
        " BAG BAH BAI BAJ BAK BAL BAM BAN BAO BAP BAQ BAR BAS BLC BLD BLE BLF BLG BLH BLI BLJ BLK BLL BLM"
        " BLN BLO BLP BLQ BLR BLS BLT BLU BLV BLW BLX BLY BLZ BMA BMB BMC BMD BME CCI CEX CHG CIP CLP CLR"
        " COI CUR CUS DAR DCL DEL DIN DOC DUT EUR FBC GBL GEN GS7 HAN HAZ ICN IIN IMI IND INS INV IRP ITR"
        " ITS LAN LIN LOI MCO MDH MKS ORI OSI PAC PAI PAY PKG PKT PMD PMT PRD PRF PRI PUR QIN QQD QUT RAH"
        " REG RET REV RQR SAF SIC SIN SLR SPA SPG SPH SPP SPT SRN SSR SUR TCA TDT TRA TRR TXD WHI ZZZ ");
    return listed(codes, code);
}

}  // namespace tabulon
