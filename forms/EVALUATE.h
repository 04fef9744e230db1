// The formula evaluator: computes the value of a formula text by rewriting
// it stage by stage (constants, parentheses, functions, factorials, powers,
// multiplicative and additive operators, comparisons, AND and OR) until a
// single number is left.
#pragma once
#include <string>

// result = the value of formula.  An evaluation that fails gives 0 and puts
// "%" in front of formula; a formula beginning with "%" always fails.
void EvaluateFormula(std::string& formula, double& result);

// The text the evaluator writes for a number: no blank before a positive
// value, "-" before a negative one, an exponent written with "D".
std::string FormulaNumberText(double value);
