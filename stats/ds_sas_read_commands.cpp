#include "stats/ds_sas_read_commands.h"

#include "model/util/ds_parse.h"
#include "stats/DSCommandSource.h"
#include "stats/ds_command_names.h"
#include "stats/ds_command_syntax.h"
#include "stats/ds_csv_number_patterns.h"

#include <QStringList>

#include <algorithm>

namespace {

QString sasLiteral(const QString &text)
{
    return ds_command_string_literal(text, ds_syntax_sas);
}

// The input of a field of values by its informat: a number that is not
// one, R's "NA", missing without a note; COMMA reads grouped, currency and
// accounting forms, COMMAX with a decimal comma, PERCENT a trailing
// percent. A number field of any other than plain numbers
// (DSCommandSource::readsPlainNumbers) is read as its text s (sasNumbers).
QString sasInput(const DSCommandSource &source, const DSCommandSource::Field &field, const QString &name,
                 const QString &s)
{
    const unsigned forms = field.read.forms;
    if (field.read.kind == DSSourceColumn::Kind::Number && !source.readsPlainNumbers(field))
        return QStringLiteral("%1 :$%2.").arg(s).arg(source.valueTextBytes(field));
    switch (source.fieldKind(field)) {
    case DSCommandSource::Kind::Text:
        return QStringLiteral("%1 :$%2.").arg(name).arg(std::min<qint64>(source.paddedTextBytes(field), 32767));
    case DSCommandSource::Kind::Date:
        return QStringLiteral("%1 ?? :anydtdte32.").arg(name);
    case DSCommandSource::Kind::DateTime:
        return QStringLiteral("%1 ?? :anydtdtm32.").arg(name);
    case DSCommandSource::Kind::TimeOfDay:
        return QStringLiteral("%1 ?? :time20.").arg(name);
    case DSCommandSource::Kind::Number:
        break;
    }
    const unsigned plain = DSSourceColumn::Infinity | DSSourceColumn::Padded;
    const QString informat = forms & DSSourceColumn::DecimalComma ? QStringLiteral("commax32.")
                             : forms & DSSourceColumn::Percent    ? QStringLiteral("percent32.")
                             : forms & ~plain                     ? QStringLiteral("comma32.")
                                                                  : QStringLiteral("best32.");
    return QStringLiteral("%1 ?? :%2").arg(name, informat);
}

// A template of statements, its own names' prefix (sasNumbers' "_dsnum_")
// made own.
QString ownLiteral(const QString &own, QString text, QLatin1String prefix = QLatin1String("_dsnum_"))
{
    return text.replace(prefix, own);
}

// The statements that set _dsnum_v to the double nearest the number of
// the _dsnum_l digits _dsnum_h times 10^_dsnum_p, of which the first 26
// make the double _dsnum_c (2^-1022 or more): _dsnum_c or the double after
// it, _dsnum_g more. Whole numbers in limbs of 7 digits, the number's
// digits and the halfway point between the two (2 _dsnum_c / _dsnum_g + 1
// times _dsnum_g / 2), each times the powers of 2 and 5 that make both
// whole, tell which; at the halfway point, the even one.
QString sasNearerDouble()
{
    return QStringLiteral(
        "            _dsnum_g = 2 ** (floorz(log2(_dsnum_c)) - 52);\n"
        "            if _dsnum_c / _dsnum_g >= 2 ** 53 then _dsnum_g = 2 * _dsnum_g;\n"
        "            if _dsnum_c / _dsnum_g < 2 ** 52 then _dsnum_g = _dsnum_g / 2;\n"
        "            _dsnum_m = _dsnum_c / _dsnum_g;\n"
        "            _dsnum_w = round(log2(_dsnum_g)) - 1;\n"
        "            do _dsnum_j = 1 to 80;\n"
        "              _dsnum_big{1, _dsnum_j} = 0;\n"
        "              _dsnum_big{2, _dsnum_j} = 0;\n"
        "            end;\n"
        "            do _dsnum_j = 1 to ceil(_dsnum_l / 7);\n"
        "              _dsnum_k = max(_dsnum_l - 7 * _dsnum_j + 1, 1);\n"
        "              _dsnum_big{1, _dsnum_j} = input(substr(_dsnum_h, _dsnum_k, _dsnum_l - 7 * _dsnum_j + 8 - _dsnum_k), ?? 7.);\n"
        "            end;\n"
        "            _dsnum_r = 2 * modz(_dsnum_m, 1e7) + 1;\n"
        "            _dsnum_q = (_dsnum_m - modz(_dsnum_m, 1e7)) / 1e7;\n"
        "            do _dsnum_j = 1 to 3;\n"
        "              _dsnum_big{2, _dsnum_j} = modz(_dsnum_r, 1e7);\n"
        "              _dsnum_r = (_dsnum_r - _dsnum_big{2, _dsnum_j}) / 1e7 + 2 * modz(_dsnum_q, 1e7);\n"
        "              _dsnum_q = (_dsnum_q - modz(_dsnum_q, 1e7)) / 1e7;\n"
        "            end;\n"
        "            _dsnum_two{1} = max(_dsnum_p - _dsnum_w, 0);\n"
        "            _dsnum_two{2} = max(_dsnum_w - _dsnum_p, 0);\n"
        "            _dsnum_five{1} = max(_dsnum_p, 0);\n"
        "            _dsnum_five{2} = max(-_dsnum_p, 0);\n"
        "            do _dsnum_s = 1 to 2;\n"
        "              do while (_dsnum_two{_dsnum_s} + _dsnum_five{_dsnum_s} > 0);\n"
        "                _dsnum_a = min(_dsnum_two{_dsnum_s}, 26);\n"
        "                _dsnum_b = min(_dsnum_five{_dsnum_s}, 11) * (_dsnum_a = 0);\n"
        "                _dsnum_two{_dsnum_s} = _dsnum_two{_dsnum_s} - _dsnum_a;\n"
        "                _dsnum_five{_dsnum_s} = _dsnum_five{_dsnum_s} - _dsnum_b;\n"
        "                _dsnum_f = 2 ** _dsnum_a * 5 ** _dsnum_b;\n"
        "                _dsnum_r = 0;\n"
        "                do _dsnum_j = 1 to 80;\n"
        "                  _dsnum_r = _dsnum_big{_dsnum_s, _dsnum_j} * _dsnum_f + _dsnum_r;\n"
        "                  _dsnum_big{_dsnum_s, _dsnum_j} = modz(_dsnum_r, 1e7);\n"
        "                  _dsnum_r = (_dsnum_r - _dsnum_big{_dsnum_s, _dsnum_j}) / 1e7;\n"
        "                end;\n"
        "              end;\n"
        "            end;\n"
        "            _dsnum_o = 0;\n"
        "            do _dsnum_j = 80 to 1 by -1 while (_dsnum_o = 0);\n"
        "              _dsnum_o = sign(_dsnum_big{1, _dsnum_j} - _dsnum_big{2, _dsnum_j});\n"
        "            end;\n"
        "            _dsnum_v = _dsnum_c + _dsnum_g * (_dsnum_o > 0 or _dsnum_o = 0 and modz(_dsnum_m, 2) = 1);\n");
}

// The statements that set _dsnum_v to the decimal number _dsnum_n (a
// sign, digits with a point, an exponent) of more than 32 characters, as
// C's strtod rounds it, where SAS's informats read at most 32: no number
// past 1e400, 0 below 1e-400. Its digits without the zeros before and
// after them, and their power of ten, are read by the w. informat where
// 26 of them or fewer are left; of more, the double of the first 26 is
// the one the number rounds to or the one before it (sasNearerDouble). A
// number below 2^-1022 is read by its first 26 digits.
QString sasLongDecimal()
{
    return QStringLiteral(
        "      else do;\n"
        "        _dsnum_e = 0;\n"
        "        _dsnum_k = findc(_dsnum_n, 'eE');\n"
        "        if _dsnum_k then do;\n"
        "          _dsnum_h = compress(substr(_dsnum_n, _dsnum_k + 1), '+-');\n"
        "          _dsnum_j = verify(trimn(_dsnum_h), '0');\n"
        "          if _dsnum_j then _dsnum_e = input(substr(_dsnum_h, _dsnum_j), ?? 32.);\n"
        "          if substr(_dsnum_n, _dsnum_k + 1, 1) = '-' then _dsnum_e = -_dsnum_e;\n"
        "          _dsnum_n = substr(_dsnum_n, 1, _dsnum_k - 1);\n"
        "        end;\n"
        "        _dsnum_sg = 1 - 2 * (substr(_dsnum_n, 1, 1) = '-');\n"
        "        _dsnum_h = compress(_dsnum_n, '+-');\n"
        "        _dsnum_k = index(_dsnum_h, '.');\n"
        "        if _dsnum_k = 0 then _dsnum_k = lengthn(_dsnum_h) + 1;\n"
        "        _dsnum_h = compress(_dsnum_h, '.');\n"
        "        _dsnum_p = _dsnum_e + _dsnum_k - 1 - lengthn(_dsnum_h);\n"
        "        _dsnum_j = verify(trimn(_dsnum_h), '0');\n"
        "        if _dsnum_j then do;\n"
        "          _dsnum_h = substr(_dsnum_h, _dsnum_j);\n"
        "          _dsnum_l = findc(trimn(_dsnum_h), '0', 'kb');\n"
        "          _dsnum_p = _dsnum_p + lengthn(_dsnum_h) - _dsnum_l;\n"
        "          _dsnum_h = substr(_dsnum_h, 1, _dsnum_l);\n"
        "        end;\n"
        "        if _dsnum_j = 0 or _dsnum_p + _dsnum_l < -400 then _dsnum_v = 0;\n"
        "        else if _dsnum_p + _dsnum_l > 400 then _dsnum_v = .;\n"
        "        else if _dsnum_l <= 26 then _dsnum_v = input(cats(_dsnum_h, 'E', _dsnum_p), ?? 32.);\n"
        "        else do;\n"
        "          _dsnum_c = input(cats(substr(_dsnum_h, 1, 26), 'E', _dsnum_p + _dsnum_l - 26), ?? 32.);\n"
        "          _dsnum_v = _dsnum_c;\n"
        "          if _dsnum_c >= 2 ** (-1022) then do;\n"
        "%1"
        "          end;\n"
        "        end;\n"
        "        _dsnum_v = _dsnum_sg * _dsnum_v;\n"
        "      end;\n")
        .arg(sasNearerDouble());
}

// The statements that make each number field of `names` from its text of
// `texts` (read as many bytes wide as `bytes` says, valueTextBytes) as
// the importer read a delimited file's number cells (ds_scan_csv_number,
// by the expressions of ds_csv_number_patterns.h), those of `commas` with
// a decimal comma: no number where it fills the width it is read in (cut
// there, or no number to the importer) or a grouping separator groups no
// thousands, else without its currency symbols and separators, the blanks
// around it and after its sign cut, an accounting negative's parentheses
// taken off (a sign or a blank inside them is no number), then read whole
// as C's strtod reads it: a decimal number by the w. informat
// (sasLongDecimal where it is longer than the informat reads), a
// hexadecimal one ("0x1.8") by its digits, added up one by one, and its
// binary exponent; a trailing "%" takes a hundredth. "4.92e" and "1e+" are
// missing. Its own variables and arrays start with `own`, which no
// column's name starts with, and are dropped by it.
QString sasNumbers(const QStringList &names, const QStringList &texts, const QList<bool> &commas,
                   const QList<qint64> &bytes, const QString &own)
{
    if (names.isEmpty())
        return QString();
    QStringList flags, widths;
    for (bool comma : commas)
        flags << (comma ? QStringLiteral("1") : QStringLiteral("0"));
    for (qint64 width : bytes)
        widths << QString::number(width);
    const auto regex = [](const QString &pattern) {
        return QStringLiteral("prxparse(\"/\" || %1 || \"/\")").arg(sasLiteral(pattern));
    };
    const QString hexParts = QStringLiteral("^[+-]?0[xX]([0-9a-fA-F]*)[.]?([0-9a-fA-F]*)([pP]([+-]?[0-9]+))?\\z");
    return ownLiteral(own, QStringLiteral("  array _dsnum_text{*} $ %1;\n"
                                          "  array _dsnum_x{*} %2;\n"
                                          "  array _dsnum_comma{%3} _temporary_ (%4);\n"
                                          "  array _dsnum_bytes{%3} _temporary_ (%5);\n"
                                          "  array _dsnum_big{2,80} _temporary_;\n"
                                          "  array _dsnum_two{2} _temporary_;\n"
                                          "  array _dsnum_five{2} _temporary_;\n"))
               .arg(texts.join(u' '), names.join(u' '), QString::number(names.size()), flags.join(u' '),
                    widths.join(u' ')) +
           ownLiteral(own, QStringLiteral("  length _dsnum_t _dsnum_n _dsnum_h $ 200;\n"
                                          "  retain _dsnum_grouped _dsnum_commas _dsnum_currency _dsnum_form _dsnum_hex;\n"
                                          "  if _n_ = 1 then do;\n"
                                          "    _dsnum_grouped = %1;\n"
                                          "    _dsnum_commas = %2;\n"
                                          "    _dsnum_currency = prxparse(\"s/\" || %3 || \"//\");\n"
                                          "    _dsnum_form = %4;\n"
                                          "    _dsnum_hex = %5;\n"
                                          "  end;\n"))
               .arg(regex(ds_csv_misgrouped_pattern(false)), regex(ds_csv_misgrouped_pattern(true)),
                    sasLiteral(ds_csv_currency_pattern()), regex(ds_strtod_number_pattern(QStringLiteral("\\z"))),
                    regex(hexParts)) +
           ownLiteral(own, QStringLiteral(
               "  do _dsnum_i = 1 to dim(_dsnum_text);\n"
               "    _dsnum_x{_dsnum_i} = .;\n"
               "    _dsnum_t = _dsnum_text{_dsnum_i};\n"
               "    if lengthn(_dsnum_t) >= _dsnum_bytes{_dsnum_i} then _dsnum_t = '';\n"
               "    if prxmatch(ifn(_dsnum_comma{_dsnum_i}, _dsnum_commas, _dsnum_grouped), trimn(_dsnum_t)) "
               "then _dsnum_t = '';\n"
               "    _dsnum_t = prxchange(_dsnum_currency, -1, _dsnum_t);\n"
               "    if _dsnum_comma{_dsnum_i} then _dsnum_t = transtrn(transtrn(_dsnum_t, '.', trimn('')), ',', '.');\n"
               "    else _dsnum_t = transtrn(_dsnum_t, ',', trimn(''));\n"
               "    _dsnum_t = left(_dsnum_t);\n"
               "    if substr(_dsnum_t, 1, 1) in ('+', '-') then _dsnum_t = substr(_dsnum_t, 1, 1) || left(substr(_dsnum_t, 2));\n"
               "    _dsnum_minus = prxmatch(%1, trimn(_dsnum_t)) > 0;\n"
               "    if _dsnum_minus then _dsnum_t = substr(_dsnum_t, 2, lengthn(_dsnum_t) - 2);\n"
               "    if prxmatch(_dsnum_form, trimn(_dsnum_t)) then do;\n"
               "      _dsnum_n = prxposn(_dsnum_form, 1, trimn(_dsnum_t));\n"
               "      if prxmatch(_dsnum_hex, trimn(_dsnum_n)) then do;\n"
               "        _dsnum_h = cats(prxposn(_dsnum_hex, 1, trimn(_dsnum_n)), prxposn(_dsnum_hex, 2, trimn(_dsnum_n)));\n"
               "        _dsnum_v = 0;\n"
               "        do _dsnum_j = 1 to lengthn(_dsnum_h);\n"
               "          _dsnum_v = _dsnum_v * 16 + index('0123456789abcdef', lowcase(substr(_dsnum_h, _dsnum_j, 1))) - 1;\n"
               "        end;\n"
               "        _dsnum_v = _dsnum_v * 2 ** (coalesce(input(prxposn(_dsnum_hex, 4, trimn(_dsnum_n)), ?? 32.), 0)\n"
               "          - 4 * lengthn(prxposn(_dsnum_hex, 2, trimn(_dsnum_n))));\n"
               "        if substr(_dsnum_n, 1, 1) = '-' then _dsnum_v = -_dsnum_v;\n"
               "      end;\n"
               "      else if lengthn(_dsnum_n) <= 32 then _dsnum_v = input(_dsnum_n, ?? 32.);\n"
               "%3"
               "      if substr(_dsnum_t, lengthn(_dsnum_t), 1) = '%' then _dsnum_v = _dsnum_v * 0.01;\n"
               "      if _dsnum_minus then _dsnum_v = -_dsnum_v;\n"
               "      _dsnum_x{_dsnum_i} = _dsnum_v;\n"
               "    end;\n"
               "  end;\n"
               "  drop _dsnum_: %2;\n"))
               .arg(QStringLiteral("'/^[(][^ +-].*[)]\\z/'"), texts.join(u' '), ownLiteral(own, sasLongDecimal()));
}

// Delimited text in a data step, its fields in the file's order; a field no
// longer in the table read, then dropped; a duration as its text, made
// seconds.
QString sasDelimited(const DSCommandSource &source, const QString &file, const QString &data)
{
    const QList<const DSCommandSource::Field *> byPosition = source.fieldsByPosition();
    QStringList inputs, statements, dropped, numbers, texts;
    QList<bool> commas;
    QList<qint64> bytes;
    for (qsizetype p = 0; p < byPosition.size(); ++p) {
        const DSCommandSource::Field *field = byPosition[p];
        const QString name = source.nameAt(p, ds_syntax_sas);
        if (!field || field->column < 0) {
            inputs << QStringLiteral("%1 :$1.").arg(name);
            dropped << name;
            continue;
        }
        const QString s = source.textName(p, ds_syntax_sas);
        if (field->read.kind == DSSourceColumn::Kind::Number && !source.readsPlainNumbers(*field)) {
            numbers << name;
            texts << s;
            commas << bool(field->read.forms & DSSourceColumn::DecimalComma);
            bytes << source.valueTextBytes(*field);
        }
        if (field->read.kind != DSSourceColumn::Kind::Duration) {
            inputs << sasInput(source, *field, name, s);
            continue;
        }
        inputs << QStringLiteral("%1 :$64.").arg(s);
        dropped << s;
        statements << QStringLiteral("  if countc(%1, ':') = 1 then %2 = input(cats('0:', %1), ?? time20.);\n"
                                     "  else %2 = input(%1, ?? time20.);\n")
                          .arg(s, name);
    }
    // The $w. informat cuts the blanks before a cell, not its tabs: the
    // importer dropped both around a cell, outside its quotes.
    for (const DSCommandSource::Field &field : source.fields())
        if (field.column >= 0 && field.read.kind == DSSourceColumn::Kind::Text &&
            (field.read.forms & DSSourceColumn::Padded))
            statements << QStringLiteral("  %1 = prxchange('s/^[ \\t]+|[ \\t]+$//', -1, %1);\n")
                              .arg(source.fieldName(field, ds_syntax_sas));
    // Blank texts are missing in SAS; so are the words the importer read as
    // missing in a text column (R's NA).
    for (const auto &[words, columns] : source.textMissingWords(ds_syntax_sas))
        for (const QString &word : words)
            if (!word.isEmpty())
                for (const QString &column : columns)
                    statements << QStringLiteral("  if %1 = %2 then %1 = '';\n").arg(column, sasLiteral(word));
    const char delimiter = source.source().delimiter ? source.source().delimiter : ',';
    const QString encoding = source.source().encoding.isEmpty() ? QStringLiteral("utf-8") : source.source().encoding;
    // A two-digit year as the importer reads one (ds_scan_date): in the
    // century up to k_ds_last_two_digit_year, whose first year is SAS's
    // yearcutoff.
    const bool dates = std::any_of(source.fields().begin(), source.fields().end(), [](const DSCommandSource::Field &f) {
        return f.column >= 0 && f.read.kind == DSSourceColumn::Kind::Time;
    });
    QString text = dates ? QStringLiteral("options yearcutoff=%1;\n").arg(k_ds_last_two_digit_year - 99) : QString();
    // Lines that end in carriage returns alone: TERMSTR=CR.
    const QString lineEnds =
        source.source().lineEnds == DSTableSource::LineEnds::CarriageReturns ? QStringLiteral(" termstr=cr") : QString();
    // From the record after the header's, the lines before it counted.
    text += QStringLiteral("data %1;\n  infile %2 dsd%3%4 firstobs=%7 truncover encoding=%5;\n  input %6;\n")
                       .arg(data, file,
                            delimiter == '\t'   ? QStringLiteral(" dlm='09'x")
                            : delimiter != ','  ? QStringLiteral(" dlm=%1").arg(sasLiteral(QString(QLatin1Char(delimiter))))
                                                : QString(),
                            lineEnds, sasLiteral(encoding), inputs.join(u' '),
                            QString::number(source.source().headerLine + 2));
    text += sasNumbers(numbers, texts, commas, bytes,
                       source.ownName(QStringLiteral("_dsnum_"), ds_syntax_sas, true)) +
            statements.join(QString());
    if (!dropped.isEmpty())
        text += QStringLiteral("  drop %1;\n").arg(dropped.join(u' '));
    return text + QStringLiteral("run;\n\n");
}

// The step that gives the variables of the data set data, a sheet's
// columns read without their names, the names the texts give them, each by
// its place whatever name SAS gave it: it has a step run after it that
// renames each variable by its number (VARNAME), and drops each of a
// column the window does not show. The columns of no cell, of which the
// importer took no field (a blank or a header alone), stand in the range:
// where PROC IMPORT made no variable of them, the variables are the
// others' (`held`). The log says so where it made another number of
// variables.
QString sasNamesByPlace(const DSCommandSource &source, const QString &data)
{
    const QList<const DSCommandSource::Field *> byPosition = source.fieldsByPosition();
    if (byPosition.isEmpty())
        return QString();
    QStringList every, held;
    for (qsizetype p = 0; p < byPosition.size(); ++p) {
        const QString name = byPosition[p] && byPosition[p]->column >= 0 ? source.nameAt(p, ds_syntax_sas) : QString();
        every << sasLiteral(name);
        if (byPosition[p])
            held << every.last();
    }
    const bool gaps = held.size() < every.size();
    const auto array = [](const char *name, const QStringList &names) {
        return QStringLiteral("  array %1{%2} $32 _temporary_ (%3);\n")
            .arg(QLatin1String(name), QString::number(names.size()), names.join(u' '));
    };
    return QStringLiteral("data _null_;\n") + array("every", every) + (gaps ? array("held", held) : QString()) +
           QStringLiteral("  length name $32;\n"
                          "  dsid = open(%1);\n"
                          "  n = attrn(dsid, 'nvars');\n"
                          "  if n ne dim(every)%2 then\n"
                          "    putlog 'ERROR: PROC IMPORT made another number of variables than the range has "
                          "columns.';\n"
                          "  call execute('data %3; set %3;');\n"
                          "  do i = 1 to n;\n"
                          "    name = '';\n"
                          "%4"
                          "    if name = '' then call execute(catx(' ', 'drop', nliteral(varname(dsid, i)), ';'));\n"
                          "    else call execute(catx(' ', 'rename', cats(nliteral(varname(dsid, i)), '=', name, "
                          "';')));\n"
                          "  end;\n"
                          "  call execute('run;');\n"
                          "  rc = close(dsid);\n"
                          "run;\n\n")
               .arg(sasLiteral(data), gaps ? QStringLiteral(" and n ne dim(held)") : QString(), data,
                    gaps ? QStringLiteral("    if n = dim(every) then name = every{i};\n"
                                          "    else if i <= dim(held) then name = held{i};\n")
                         : QStringLiteral("    if i <= dim(every) then name = every{i};\n"));
}

// The statements that leave out the observations of a sheet whose
// variables `kept` are all missing (an empty text too), as the importer
// read no record of a row that holds no cell: where that leaves the
// importer's count of records (`records`; always where the record does
// not say), for it read a record of a row of error cells or spaces. The
// data set is read twice, the first time to count. Its own variables start
// with `own`, which no column's name starts with.
QString sasSheetRecords(const QStringList &kept, qint64 records, const QString &own)
{
    const QString none = QStringLiteral("cmiss(of %1) = %2").arg(kept.join(u' '), QString::number(kept.size()));
    const QLatin1String prefix("_dsrow_");
    return ownLiteral(own,
                      QStringLiteral("  _dsrow_none = %1;\n"
                                     "  if _dsrow_first then do;\n"
                                     "    _dsrow_rows + 1;\n"
                                     "    _dsrow_blank + _dsrow_none;\n"
                                     "    delete;\n"
                                     "  end;\n"
                                     "  if _dsrow_none%2 then delete;\n"
                                     "  drop _dsrow_:;\n"),
                      prefix)
        .arg(none, records < 0 ? QString()
                               : ownLiteral(own, QStringLiteral(" and _dsrow_rows - _dsrow_blank = %1"), prefix)
                                     .arg(QString::number(records)));
}

// The step after the names: leaves out the rows that hold no cell where
// the range holds more rows than the importer read records
// (sasSheetRecords), as PROC IMPORT may read an observation of such a
// row; and keeps the times of day of a column of times of day, which comes
// in as date-times (or times), as the importer does (a cell that holds a
// date too keeps its time alone). None where there is nothing to do.
QString sasSheetCells(const DSCommandSource &source, const QString &data)
{
    QStringList kept;
    QString clocks;
    for (const DSCommandSource::Field *field : source.fieldsByPosition()) {
        if (!field || field->column < 0)
            continue;
        kept << source.fieldName(*field, ds_syntax_sas);
        if (field->read.kind == DSSourceColumn::Kind::TimeOfDay)
            clocks += QStringLiteral("  %1 = %1 - 86400 * floor(%1 / 86400);\n  format %1 time8.;\n").arg(kept.last());
    }
    const DSTableSource &read = source.source();
    const bool blankRows = !kept.isEmpty() && (read.rows < 0 || source.sheetLastRow() - read.headerRow > read.rows);
    if (!blankRows && clocks.isEmpty())
        return QString();
    const QLatin1String prefix("_dsrow_");
    const QString own = source.ownName(prefix, ds_syntax_sas, true);
    const QString set = blankRows ? ownLiteral(own, QStringLiteral("  set %1(in=_dsrow_first) %1;\n"), prefix)
                                            .arg(data) +
                                        sasSheetRecords(kept, read.rows, own)
                                  : QStringLiteral("  set %1;\n").arg(data);
    return QStringLiteral("data %1;\n").arg(data) + set + clocks + QStringLiteral("run;\n\n");
}

// A sheet's rows below its header to its last record's
// (DSCommandSource::sheetRange), read without names: what SAS names a
// column by its header cell under GETNAMES=YES (a name repeated, a blank,
// a date, a number) is neither the texts' name nor all told by its
// manual, and a title above the header would be read as names. Each
// column then takes the texts' name by its place (sasNamesByPlace).
QString sasWorkbook(const DSCommandSource &source, const QString &file, const QString &data)
{
    const QString dbms = source.reader() == DSCommandSource::Reader::Workbook ? QStringLiteral("xlsx")
                                                                               : QStringLiteral("xls");
    return QStringLiteral("options validvarname=any;\n"
                          "proc import datafile=%1 out=%2 dbms=%3 replace;\n"
                          "  range=%4;\n"
                          "  getnames=no;\n"
                          "run;\n\n")
               .arg(file, data, dbms, sasLiteral(source.source().part + u'$' + source.sheetRange())) +
           sasNamesByPlace(source, data) + sasSheetCells(source, data);
}

// A package's file under its own names (validvarname=any), which the
// preamble's filter lines rename (ds_sas_read_renames).
QString sasPackageFile(const DSCommandSource &source, const QString &file, const QString &data)
{
    const DSCommandSource::Reader kind = source.reader();
    QString text = QStringLiteral("options validvarname=any;\n");
    if (kind == DSCommandSource::Reader::SasData)
        return text + QStringLiteral("data %1;\n  set %2;\nrun;\n\n").arg(data, file);
    const QString dbms = kind == DSCommandSource::Reader::Sav ? QStringLiteral("sav") : QStringLiteral("dta");
    return text + QStringLiteral("proc import datafile=%1 out=%2 dbms=%3 replace;\nrun;\n\n").arg(file, data, dbms);
}

} // namespace

QString ds_sas_read_lines(const DSCommandSource &source, const QString &data)
{
    const QString file = sasLiteral(source.fileName());
    switch (source.reader()) {
    case DSCommandSource::Reader::Delimited:
        return sasDelimited(source, file, data);
    case DSCommandSource::Reader::Workbook:
    case DSCommandSource::Reader::OldWorkbook:
        return sasWorkbook(source, file, data);
    default:
        return sasPackageFile(source, file, data);
    }
}

QStringList ds_sas_read_renames(const DSCommandSource &source)
{
    QStringList renames;
    const DSCommandSource::Reader kind = source.reader();
    if (kind == DSCommandSource::Reader::Delimited || kind == DSCommandSource::Reader::Workbook ||
        kind == DSCommandSource::Reader::OldWorkbook || !source.readsSource(ds_syntax_sas))
        return renames;
    for (const DSCommandSource::Field &field : source.fields())
        if (const QString theirs = ds_command_source_name(field.read.name, ds_syntax_sas);
            field.column >= 0 && !theirs.isNull() && source.fieldName(field, ds_syntax_sas) != field.read.name)
            renames << QStringLiteral("%1=%2").arg(theirs, source.fieldName(field, ds_syntax_sas));
    return renames;
}
